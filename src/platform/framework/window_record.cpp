#include "platform/framework/window_record.h"

#include <mutex>
#include <set>

#include "platform/framework/dialog.h"
#include "platform/framework/handler_thread.h"
#include "platform/framework/message_map.h"
#include "platform/framework/ui_thread.h"

namespace framework::detail {

namespace {

struct Registry {
  std::mutex mutex;
  std::set<const WindowRecord*> live;
};

// Never destroyed: a global window object may detach itself while the program exits.
Registry& Records() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

WindowRecord::WindowRecord() {
  Registry& registry = Records();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.live.insert(this);
}

WindowRecord::~WindowRecord() {
  Registry& registry = Records();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.live.erase(this);
}

WindowRecord* Lookup(HWND handle) {
  if (handle == nullptr) return nullptr;
  Registry& registry = Records();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.live.find(static_cast<const WindowRecord*>(handle));
  return found != registry.live.end() ? const_cast<WindowRecord*>(*found) : nullptr;
}

DialogRecord* LookupDialog(HWND handle) {
  return dynamic_cast<DialogRecord*>(Lookup(handle));
}

ControlRecord* LookupControl(HWND handle) {
  return dynamic_cast<ControlRecord*>(Lookup(handle));
}

// --- Controls ------------------------------------------------------------------------------

ControlRecord::ControlRecord(DialogRecord& owner, const ControlTemplate& control)
    : id(control.id),
      kind(control.kind),
      text(control.text),
      enabled((control.style & WS_DISABLED) == 0) {
  dialog = &owner;
  wrapper.m_hWnd = Hwnd();
}

ControlRecord::~ControlRecord() {
  if (attached != nullptr) attached->m_hWnd = nullptr;
  wrapper.m_hWnd = nullptr;
}

CWnd* ControlRecord::Object() {
  return attached != nullptr ? attached : &wrapper;
}

LRESULT ControlRecord::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case WM_SETTEXT:
      text = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      if (id != IDC_STATIC) dialog->view->SetText(id, text);
      result = TRUE;
      break;
    case PBM_SETPOS:
      if (kind != ControlKind::ProgressBar) return 0;
      result = position;
      position = static_cast<int>(static_cast<LPARAM>(wParam));
      dialog->view->SetProgressPos(id, position);
      break;
    case PBM_SETRANGE:
      if (kind != ControlKind::ProgressBar) return 0;
      result = MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper));
      lower = LOWORD(static_cast<std::uintptr_t>(lParam));
      upper = HIWORD(static_cast<std::uintptr_t>(lParam));
      dialog->view->SetProgressRange(id, lower, upper);
      break;
    case PBM_GETPOS:
      return kind == ControlKind::ProgressBar ? position : 0;
    default:
      return 0;
  }
  if (attached != nullptr) attached->OnAttachedMessage(message, wParam, lParam);
  return result;
}

// --- Dialogs -------------------------------------------------------------------------------

DialogRecord::DialogRecord(const DialogTemplate& dialogTemplate, CDialog& owner,
                           WindowBackend& backend)
    : dialogTemplate(dialogTemplate), owner(owner), backend(backend) {
  dialog = this;
  for (const ControlTemplate& control : this->dialogTemplate.controls) {
    controls.push_back(std::make_unique<ControlRecord>(*this, control));
  }
}

DialogRecord::~DialogRecord() {
  // The controls go before the view they were shown in.
  controls.clear();
  view.reset();
}

ControlRecord* DialogRecord::Control(int controlId) {
  if (controlId == IDC_STATIC) return nullptr;
  for (const auto& control : controls) {
    if (control->id == controlId) return control.get();
  }
  return nullptr;
}

LRESULT DialogRecord::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SETICON) return 0;
  const bool big = wParam == ICON_BIG;
  HICON& slot = big ? bigIcon : smallIcon;
  HICON previous = slot;
  slot = reinterpret_cast<HICON>(lParam);
  view->SetIcon(slot, big);
  return reinterpret_cast<LRESULT>(previous);
}

void DialogRecord::End(int endResult) {
  if (ended) return;
  ended = true;
  result = endResult;
  view->End(endResult);
}

namespace {

// Runs a message-map entry: the framework's own (OK, Cancel) on this thread, the application's
// as a handler.
void Dispatch(DialogRecord& record, const MessageMapEntry& entry, UINT_PTR argument) {
  CDialog& owner = record.owner;
  if (entry.onUiThread) {
    entry.call(owner, argument);
    return;
  }
  StartHandler(record.backend, &record,
               [&owner, &entry, argument] { entry.call(owner, argument); });
}

}  // namespace

bool DialogRecord::Command(int commandId) {
  if (ended || HandlerRunning()) return false;
  const MessageMapEntry* entry =
      FindMessageEntry(owner.GetMessageMap(), WM_COMMAND, BN_CLICKED, commandId);
  if (entry != nullptr) Dispatch(*this, *entry, 0);
  return true;
}

bool DialogRecord::Tick(UINT_PTR timerId) {
  if (ended || HandlerRunning() || timers.count(timerId) == 0) return false;
  const MessageMapEntry* entry = FindMessageEntry(owner.GetMessageMap(), WM_TIMER, 0, 0);
  if (entry != nullptr) {
    Dispatch(*this, *entry, timerId);
  } else {
    owner.OnTimer(timerId);
  }
  return true;
}

void DialogRecord::Abandon(int abandonResult) {
  End(abandonResult);
}

}  // namespace framework::detail
