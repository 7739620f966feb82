/*
 * CWnd's calls act on the record its m_hWnd names, looked up inside CallOnUiThread with results
 * captured by reference; a handle naming no live record of the needed kind makes a call do nothing
 * and return 0, FALSE or null. SubclassWindow ties the object to a record's attached slot, which
 * the destructor or UnsubclassWindow frees.
 */
#include "platform/framework/wnd.h"

#include "platform/framework/data_exchange.h"
#include "platform/framework/ui_thread.h"
#include "platform/framework/window_record.h"
#include "platform/framework/window_services.h"

using framework::CallOnUiThread;
using framework::detail::ControlRecord;
using framework::detail::DialogRecord;
using framework::detail::LookupControl;
using framework::detail::LookupDialog;

CWnd::~CWnd() {
  // Detaching here keeps the record from forwarding messages to a destroyed object.
  if (m_hWnd != nullptr) UnsubclassWindow();
}

const framework::MessageMap* CWnd::GetThisMessageMap() {
  static const framework::MessageMapEntry kEntries[] = {framework::MessageMapEntry{}};
  static const framework::MessageMap kMap{&CCmdTarget::GetThisMessageMap, kEntries};
  return &kMap;
}

const framework::MessageMap* CWnd::GetMessageMap() const {
  return GetThisMessageMap();
}

CWnd* CWnd::GetDlgItem(int nID) const {
  // The controls of a dialog stay as they are while it shows, so no hand-over is needed.
  DialogRecord* dialog = LookupDialog(m_hWnd);
  // Only a dialog's handle has items; a control's gives null.
  if (dialog == nullptr) return nullptr;
  ControlRecord* control = dialog->Control(nID);
  return control != nullptr ? control->Object() : nullptr;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  BOOL wasDisabled = FALSE;
  CallOnUiThread([&] {
    ControlRecord* control = LookupControl(m_hWnd);
    if (control == nullptr) return;
    // Enable reports whether it was enabled, inverted here to whether it was disabled: disabling
    // an enabled button returns FALSE.
    wasDisabled = control->Enable(bEnable != FALSE) ? FALSE : TRUE;
  });
  return wasDisabled;
}

void CWnd::SetWindowTextW(LPCWSTR lpszString) {
  // Going through WM_SETTEXT lets an attached object hear of the change.
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer) {
  UINT_PTR started = 0;
  if (lpfnTimer != nullptr) return 0;  // timer callbacks are not part of this framework
  CallOnUiThread([&] {
    DialogRecord* dialog = LookupDialog(m_hWnd);
    if (dialog == nullptr) return;
    dialog->StartTimer(nIDEvent, nElapse);
    // The id is the result, and an id already running has its period and due time replaced.
    started = nIDEvent;
  });
  return started;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
  BOOL killed = FALSE;
  CallOnUiThread([&] {
    DialogRecord* dialog = LookupDialog(m_hWnd);
    if (dialog != nullptr && dialog->KillTimer(nIDEvent)) killed = TRUE;
  });
  return killed;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

void CWnd::CenterWindow(CWnd* /*pAlternateOwner*/) {
  CallOnUiThread([&] {
    if (DialogRecord* dialog = LookupDialog(m_hWnd)) dialog->view->Center();
  });
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  BOOL ok = FALSE;
  CallOnUiThread([&] {
    DialogRecord* dialog = LookupDialog(m_hWnd);
    if (dialog == nullptr) return;
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    // Only a refresh towards the controls tells the view; reading them back changes nothing it
    // shows.
    if (!bSaveAndValidate) dialog->Refreshed();
    // FALSE when the exchange marked a control missing.
    ok = exchange.m_bMissingControl ? FALSE : TRUE;
  });
  return ok;
}

void CWnd::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  BOOL attached = FALSE;
  CallOnUiThread([&] {
    // An object already tied to a window, or a record already attached, refuses.
    if (m_hWnd != nullptr) return;
    framework::detail::WindowRecord* record = framework::detail::Lookup(hWnd);
    if (record == nullptr || record->attached != nullptr) return;
    record->attached = this;
    m_hWnd = hWnd;
    attached = TRUE;
  });
  return attached;
}

HWND CWnd::UnsubclassWindow() {
  HWND previous = m_hWnd;
  CallOnUiThread([&] {
    framework::detail::WindowRecord* record = framework::detail::Lookup(m_hWnd);
    // The slot is freed only if this object holds it; the handle is cleared either way.
    if (record != nullptr && record->attached == this) record->attached = nullptr;
    m_hWnd = nullptr;
  });
  return previous;
}

// The base handling of a timer message: nothing is left to do once the class's own handler
// has run (the timer keeps firing until it is killed).
void CWnd::OnTimer(UINT_PTR /*nIDEvent*/) {}

void CWnd::OnDestroy() {}

// Called by ControlRecord::Handle after a state-changing message; the base ignores it.
void CWnd::OnAttachedMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {}
