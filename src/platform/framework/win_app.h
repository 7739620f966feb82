// CWinApp: the program's one application object, and the entry that runs it.
#pragma once

#include "platform/framework/cmd_target.h"
#include "platform/framework/wnd.h"
#include "platform/win_types.h"

namespace framework {
class WindowBackend;
}

class CWinApp : public CCmdTarget {
 public:
  // Becomes the program's application object (AfxGetApp).
  explicit CWinApp(LPCWSTR lpszAppName = nullptr);
  ~CWinApp() override;

  // Base: TRUE. The program's override runs its dialog and returns FALSE.
  virtual BOOL InitInstance();
  // Base: 0, the program's exit code.
  virtual int ExitInstance();

  // The program's icon nIDResource (LoadIconW with MAKEINTRESOURCE); null when none has that id.
  HICON LoadIcon(UINT nIDResource) const;

  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  LPCWSTR m_pszAppName = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The application object; null when none exists.
CWinApp* AfxGetApp();
// The program's own instance: the handle under which its resources are registered.
HINSTANCE AfxGetInstanceHandle();

// The framework's main routine: calls the application's InitInstance, then ExitInstance (there is
// no message loop outside the modal dialogs), and returns the exit code; -1 without an
// application object.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

namespace framework {
// Installs `backend` as the window backend, runs AfxWinMain, uninstalls it and returns the exit
// code. The machine backend (platform::Install) must be installed before.
int Run(WindowBackend& backend);
}  // namespace framework
