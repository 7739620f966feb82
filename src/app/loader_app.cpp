#include "app/loader_app.h"

#include "app/templates.h"
#include "platform/framework/message_map.h"
#include "update/loader_dlg.h"

// The first global object of the program; the progress bar comes next and goes first.
CLoaderApp theApp __attribute__((init_priority(1001)));

BEGIN_MESSAGE_MAP(CLoaderApp, CWinApp)
END_MESSAGE_MAP()

CLoaderApp::CLoaderApp() : CWinApp(nullptr) {}

BOOL CLoaderApp::InitInstance() {
  app::RegisterResources();
  {
    CLoaderDlg dlg;
    dlg.m_link.m_nProbePort = m_nProbePort;
    m_pMainWnd = &dlg;
    dlg.DoModal();  // the disclaimer, discovery and the update all happen in here
    m_pMainWnd = nullptr;
    switch (dlg.GetOutcome()) {
      case CLoaderDlg::Outcome::kUpdated:
        m_nExitCode = kExitUpdated;
        break;
      case CLoaderDlg::Outcome::kRefused:
        m_nExitCode = kExitRefused;
        break;
      case CLoaderDlg::Outcome::kNoUpdate:
        m_nExitCode = kExitNoUpdate;
        break;
    }
  }  // the dialog goes, and with it the open port
  return FALSE;
}

int CLoaderApp::ExitInstance() {
  return m_nExitCode;
}
