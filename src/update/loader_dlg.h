// CLoaderDlg: the main dialog. It holds the modem link and the texts of the status panel; its
// two working handlers, the modem discovery (OnTimer) and the update (OnDownload), are defined
// in update/, the rest of the dialog (construction, data exchange, start-up, the caption OK
// button, keep-awake) in app/.
#pragma once

#include <atomic>

#include "link/modem_link.h"
#include "platform/framework/cstring.h"
#include "platform/framework/dialog.h"
#include "platform/win_types.h"

// Set while an update runs: the caption OK button is ignored then.
extern std::atomic<bool> g_bBusy;

class CLoaderDlg : public CDialog {
 public:
  explicit CLoaderDlg(CWnd* pParent = nullptr);
  ~CLoaderDlg() override;

  CModemLink m_link;
  CString m_strStep1;
  CString m_strStep2;
  CString m_strStep3;
  CString m_strStep4;
  CString m_strStep5;
  CString m_strStep6;
  CString m_strStep7;
  CString m_strProgress;
  CString m_strStatus;
  CString m_strTo;
  CString m_strFrom;
  HICON m_hIcon = nullptr;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // Message-map handlers.
  void OnDownload();
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();

  // The update sequence's steps.
  void WaitModemReset();
  bool ChangeMode(int nMode);
  void ShowWaitProgress(int nSteps);

  bool StartKeepAwake();
  static DWORD KeepAwakeThread(void* pParam);

  // How the dialog's run ended, for the program's exit status.
  enum class Outcome { kNoUpdate, kUpdated, kRefused };
  Outcome GetOutcome() const { return m_outcome; }

  DECLARE_MESSAGE_MAP()

 private:
  void EnableDownload(BOOL bEnable);
  // Sets the status line and refreshes the whole panel.
  void ShowStatus(const wchar_t* pszStatus);
  // The failure ending of an update step: the error text, the busy flag cleared, a beep.
  void Fail(const wchar_t* pszError);

  Outcome m_outcome = Outcome::kNoUpdate;
};
