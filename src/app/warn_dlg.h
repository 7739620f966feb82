// CWarnDlg: the disclaimer. Its whole content is its template; Accept is IDOK, Cancel, Escape
// and the close button IDCANCEL.
#pragma once

#include "platform/framework/dialog.h"
#include "update/resource.h"

class CWarnDlg : public CDialog {
 public:
  explicit CWarnDlg(CWnd* pParent = nullptr) : CDialog(IDD_WARN, pParent) {}

  DECLARE_MESSAGE_MAP()
};
