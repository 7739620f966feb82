// The main dialog's shell: its texts and their controls, the disclaimer before anything else,
// the discovery timer, the caption OK button guarded during an update, and the keep-awake
// thread.
#include <cstdio>

#include "app/warn_dlg.h"
#include "data/firmware_image.h"
#include "platform/framework/data_exchange.h"
#include "platform/framework/progress_ctrl.h"
#include "platform/framework/win_app.h"
#include "platform/framework/window_services.h"
#include "platform/services.h"
#include "update/loader_dlg.h"
#include "update/resource.h"

namespace {

constexpr UINT_PTR kDiscoveryTimer = 1;
constexpr UINT kDiscoveryDelayMs = 500;
constexpr DWORD kKeepAwakePeriodMs = 900;
constexpr int kToText = 24;  // "To: " and the carried version (at most 15 characters)
// The wide copy holds at most 19 characters plus the terminator; a longer text is cut.
constexpr int kToWide = 20;

}  // namespace

BEGIN_MESSAGE_MAP(CLoaderDlg, CDialog)
ON_BN_CLICKED(IDC_DOWNLOAD, &CLoaderDlg::OnDownload)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLoaderDlg::CLoaderDlg(CWnd* pParent)
    : CDialog(IDD_LOADER_DIALOG, pParent),
      m_strStep1(L"V"),
      m_strProgress(L"Progress"),
      m_strStatus(L"Searching MODEM ..."),
      m_strTo(L"To:"),
      m_strFrom(L"From:") {
  m_hIcon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
}

CLoaderDlg::~CLoaderDlg() = default;

void CLoaderDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_STEP1, m_strStep1);
  DDX_Text(pDX, IDC_STEP2, m_strStep2);
  DDX_Text(pDX, IDC_STEP3, m_strStep3);
  DDX_Text(pDX, IDC_STEP4, m_strStep4);
  DDX_Text(pDX, IDC_STEP5, m_strStep5);
  DDX_Text(pDX, IDC_STEP6, m_strStep6);
  DDX_Text(pDX, IDC_STEP7, m_strStep7);
  DDX_Text(pDX, IDC_PROGRESS_LABEL, m_strProgress);
  DDX_Text(pDX, IDC_STATUS, m_strStatus);
  DDX_Text(pDX, IDC_TO, m_strTo);
  DDX_Text(pDX, IDC_FROM, m_strFrom);
  // Binds the shared progress bar g_ctlProgress to the dialog's progress control.
  DDX_Control(pDX, IDC_PROGRESS, g_ctlProgress);
}

BOOL CLoaderDlg::OnInitDialog() {
  CWarnDlg warn;
  // A refusal ends the dialog before CDialog::OnInitDialog runs, so neither the discovery timer
  // nor the keep-awake thread is started.
  if (warn.DoModal() != IDOK) {
    // Refused: nothing starts, no port is ever opened.
    m_outcome = Outcome::kRefused;
    EndDialog(IDOK);
    return TRUE;
  }
  CDialog::OnInitDialog();  // the first refresh attaches the progress bar
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  CenterWindow();
  // A range of 0 to 100 makes every progress position a percentage.
  SendMessageW(g_ctlProgress.m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(0, 100));

  char to[kToText];
  std::snprintf(to, sizeof to, "To: %s", kFirmwareVersion);
  wchar_t wide[kToWide];
  int n = 0;
  // Each byte becomes the wide character of the same value, stopping at 19 characters so the
  // terminator always fits.
  for (; n < kToWide - 1 && to[n] != '\0'; ++n) wide[n] = static_cast<unsigned char>(to[n]);
  wide[n] = L'\0';
  m_strTo = wide;
  // FALSE pushes the member strings into the controls.
  UpdateData(FALSE);

  // Discovery begins 500 ms after the dialog appears, through the timer handler.
  SetTimer(kDiscoveryTimer, kDiscoveryDelayMs, nullptr);
  StartKeepAwake();
  return TRUE;
}

void CLoaderDlg::OnOK() {
  // While g_bBusy is set, OK and the caption close are ignored, so an update cannot be cut short
  // from the dialog.
  if (g_bBusy) return;
  CDialog::OnOK();
}

void CLoaderDlg::OnDestroy() {
  CDialog::OnDestroy();
}

bool CLoaderDlg::StartKeepAwake() {
  // The handle is closed at once; the thread goes on running and is never joined.
  HANDLE thread = CreateThread(nullptr, 0, &CLoaderDlg::KeepAwakeThread, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

// Resets the system idle timer every 900 ms until the process ends.
DWORD CLoaderDlg::KeepAwakeThread(void* /*pParam*/) {
  for (;;) {
    SystemIdleTimerReset();
    Sleep(kKeepAwakePeriodMs);
  }
}
