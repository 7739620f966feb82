// Dialog data exchange: a dialog's DoDataExchange lists its bound members with DDX_Text and
// DDX_Control, and UpdateData runs it in one direction.
#pragma once

#include "platform/framework/cstring.h"
#include "platform/framework/wnd.h"
#include "platform/win_types.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

  BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
  CWnd* m_pDlgWnd;          // the dialog whose controls are exchanged
  // Set when a listed control does not exist; the exchange goes on and UpdateData fails.
  bool m_bMissingControl = false;
};

// Exchanges the text of control nIDC with `value`.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Attaches `rControl` to control nIDC at the first exchange; later exchanges find it attached.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
