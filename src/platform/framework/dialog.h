// CDialog: a modal dialog built from a registered template (resources.h).
//
// DoModal shows it and runs its modal loop on the calling (user-interface) thread; a handler on
// the handler thread cannot run one (DoModal returns -1 there). The application's command and
// timer handlers (message map) run one at a time on the handler thread. While one runs, OK,
// Cancel, Escape, the close button and timer ticks are not taken, and other clicks wait for it
// to return (window_record.h). DoModal returns only once no handler of the dialog runs any
// more.
#pragma once

#include "platform/framework/wnd.h"
#include "platform/win_types.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // IDOK, IDCANCEL or the value given to EndDialog; -1 when the dialog cannot be shown (no
  // template of that id, no window backend, the backend cannot build it).
  virtual int DoModal();
  // Ends the modal loop with nResult once the current message is handled (the first end wins).
  void EndDialog(int nResult);

  // Base: the first refresh, UpdateData(FALSE). Returns TRUE.
  virtual BOOL OnInitDialog();
  // Base: UpdateData(TRUE), then EndDialog(IDOK) (only when the exchange succeeded).
  virtual void OnOK();
  // Base: EndDialog(IDCANCEL).
  virtual void OnCancel();

  DECLARE_MESSAGE_MAP()

 private:
  UINT m_nIDTemplate;
};
