// CLoaderApp: the program's application object. InitInstance runs the main dialog modally and
// lets the program end when it closes.
#pragma once

#include "platform/framework/win_app.h"

class CLoaderApp : public CWinApp {
 public:
  CLoaderApp();
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CLoaderApp theApp;
