#include "platform/framework/dialog.h"

#include <memory>

#include "platform/framework/handler_thread.h"
#include "platform/framework/modal_loop.h"
#include "platform/framework/resources.h"
#include "platform/framework/ui_thread.h"
#include "platform/framework/window_backend.h"
#include "platform/framework/window_record.h"

using framework::detail::DialogRecord;

namespace {

// OK and Cancel reach the dialog's virtual OnOK and OnCancel on the user-interface thread.
framework::MessageMapEntry StandardButton(int id, void (CDialog::*handler)()) {
  return {WM_COMMAND, BN_CLICKED, id, true,
          [handler](CCmdTarget& target, UINT_PTR) { (static_cast<CDialog&>(target).*handler)(); }};
}

}  // namespace

const framework::MessageMap* CDialog::GetThisMessageMap() {
  static const framework::MessageMapEntry kEntries[] = {
      StandardButton(IDOK, &CDialog::OnOK),
      StandardButton(IDCANCEL, &CDialog::OnCancel),
      framework::MessageMapEntry{},
  };
  static const framework::MessageMap kMap{&CWnd::GetThisMessageMap, kEntries};
  return &kMap;
}

const framework::MessageMap* CDialog::GetMessageMap() const {
  return GetThisMessageMap();
}

// The dialogs here are modal and owned by nothing: the parent is not kept.
CDialog::CDialog(UINT nIDTemplate, CWnd* /*pParentWnd*/) : m_nIDTemplate(nIDTemplate) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
  // A modal loop belongs to the user-interface thread; a handler cannot run one.
  if (framework::OnHandlerThread() || m_hWnd != nullptr) return -1;
  framework::WindowBackend* backend = framework::CurrentWindowBackend();
  const framework::DialogTemplate* dialogTemplate = framework::FindDialogTemplate(m_nIDTemplate);
  if (backend == nullptr || dialogTemplate == nullptr) return -1;

  auto record = std::make_unique<DialogRecord>(*dialogTemplate, *this, *backend);
  record->view = backend->CreateView(*record);
  if (!record->view) return -1;
  m_hWnd = record->Hwnd();

  OnInitDialog();
  if (!record->ended) framework::detail::ModalLoop::Instance().Run(*record);
  // The loop may have ended while a handler still runs (it ended the dialog itself): let it
  // finish, doing the window operations it carries over, before the dialog goes away.
  framework::detail::WaitForHandlersOf(record.get());
  if (!record->ended) record->End(-1);

  const framework::MessageMapEntry* destroy =
      framework::FindMessageEntry(GetMessageMap(), WM_DESTROY, 0, 0);
  if (destroy != nullptr) {
    destroy->call(*this, 0);
  } else {
    OnDestroy();
  }

  const int result = record->result;
  record.reset();  // detaches the controls' objects (g_ctlProgress among them)
  m_hWnd = nullptr;
  return result;
}

void CDialog::EndDialog(int nResult) {
  framework::CallOnUiThread([&] {
    if (DialogRecord* record = framework::detail::LookupDialog(m_hWnd)) record->End(nResult);
  });
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}
