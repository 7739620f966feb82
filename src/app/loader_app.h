// CLoaderApp: the program's application object. InitInstance runs the main dialog modally and
// lets the program end when it closes.
#pragma once

#include "platform/framework/win_app.h"

class CLoaderApp : public CWinApp {
 public:
  // The program's exit status: 0 after a successful update, 1 when there was none (no modem,
  // a failed update, the window closed), 2 when the disclaimer was refused.
  static constexpr int kExitUpdated = 0;
  static constexpr int kExitNoUpdate = 1;
  static constexpr int kExitRefused = 2;

  CLoaderApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
  // The one port the modem discovery probes (COMn); 0, as at start: COM1 to COM9.
  void SetProbePort(int nPort) { m_nProbePort = nPort; }

 private:
  int m_nExitCode = kExitNoUpdate;
  int m_nProbePort = 0;

  DECLARE_MESSAGE_MAP()
};

extern CLoaderApp theApp;
