// The window base class of the dialog framework. For now only what the modem layer needs: a
// window object that may never be given a window.
#pragma once

#include "platform/win_types.h"

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd() = default;

  HWND m_hWnd = nullptr;
};
