#include "platform/framework/data_exchange.h"

#include "platform/framework/window_record.h"

using framework::detail::ControlRecord;
using framework::detail::DialogRecord;

namespace {

// The control nIDC of the exchange's dialog; marks the exchange when there is none.
ControlRecord* ExchangedControl(CDataExchange* pDX, int nIDC) {
  if (pDX == nullptr || pDX->m_pDlgWnd == nullptr) return nullptr;
  DialogRecord* dialog = framework::detail::LookupDialog(pDX->m_pDlgWnd->m_hWnd);
  ControlRecord* control = dialog != nullptr ? dialog->Control(nIDC) : nullptr;
  if (control == nullptr) pDX->m_bMissingControl = true;
  return control;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  ControlRecord* control = ExchangedControl(pDX, nIDC);
  if (control == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = control->State().text;
  } else {
    control->SetText(value.Str());
  }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  ControlRecord* control = ExchangedControl(pDX, nIDC);
  if (control == nullptr || rControl.m_hWnd == control->Hwnd()) return;
  // Only the first exchange attaches; an object attached elsewhere is a mistake of the dialog.
  if (!rControl.SubclassWindow(control->Hwnd())) pDX->m_bMissingControl = true;
}
