#include "platform/framework/win_app.h"

#include <atomic>

#include "platform/framework/window_backend.h"
#include "platform/framework/window_services.h"

namespace {

std::atomic<CWinApp*> g_app{nullptr};

// The program's one instance: only its address matters.
int g_instance = 0;

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR lpszAppName) : m_pszAppName(lpszAppName) {
  m_hInstance = AfxGetInstanceHandle();
  g_app = this;
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

int CWinApp::ExitInstance() {
  return 0;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return LoadIconW(m_hInstance, MAKEINTRESOURCE(static_cast<WORD>(nIDResource)));
}

CWinApp* AfxGetApp() {
  return g_app;
}

HINSTANCE AfxGetInstanceHandle() {
  return &g_instance;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/,
               int /*nCmdShow*/) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  if (hInstance != nullptr) app->m_hInstance = hInstance;
  // There is no message loop outside the modal dialogs: whatever InitInstance answers, the
  // program ends once it returns.
  app->InitInstance();
  return app->ExitInstance();
}

namespace framework {

int Run(WindowBackend& backend) {
  ScopedWindowBackend installed(backend);
  wchar_t noArguments[1] = {L'\0'};
  return AfxWinMain(AfxGetInstanceHandle(), nullptr, noArguments, 1);
}

}  // namespace framework
