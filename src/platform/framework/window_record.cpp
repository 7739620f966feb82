/*
 * Window handles are record addresses: each record joins a mutex-guarded set when built and leaves
 * it when destroyed, and lookups check that set first. A dialog record builds one state and one
 * control record per template control, sharing indexes. Commands and ticks pass the ended and busy
 * checks, then dispatch a message-map entry, either at once or as a handler whose end is reported
 * to the modal loop.
 */
#include "platform/framework/window_record.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/framework/dialog.h"
#include "platform/framework/handler_thread.h"
#include "platform/framework/message_map.h"
#include "platform/framework/modal_loop.h"
#include "platform/framework/ui_thread.h"

namespace framework::detail {

namespace {

// Lookups such as GetDlgItem's run on the calling thread without a hand-over, so the set is
// guarded by its mutex.
struct Registry {
  std::mutex mutex;
  std::set<const WindowRecord*> live;
};

// Never destroyed: a global window object may detach itself while the program exits.
Registry& Records() {
  static Registry* registry = new Registry;
  return *registry;
}

// No timer fires more often, as on the handheld (a period of 0 would keep a loop from sleeping).
constexpr UINT kShortestPeriodMs = 10;

// Runs a message-map entry: the framework's own (OK, Cancel) on this thread, the application's
// as a handler.
void Dispatch(DialogRecord& record, const MessageMapEntry& entry, UINT_PTR argument) {
  CDialog& owner = record.owner;
  // Entries marked for the user-interface thread run synchronously here; the rest start a handler,
  // and its end callback tells the modal loop, so the clicks queued meanwhile are delivered.
  if (entry.onUiThread) {
    entry.call(owner, argument);
    return;
  }
  StartHandler(
      &record, [&owner, &entry, argument] { entry.call(owner, argument); },
      [] { ModalLoop::Instance().HandlerEnded(); });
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
  // The handle is only compared as an address; a record is reached only once it is found in the
  // set, so a stale or foreign value yields null.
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

ControlRecord::ControlRecord(DialogRecord& owner, std::size_t index)
    : index(index),
      id(owner.dialogTemplate.controls[index].id),
      kind(owner.dialogTemplate.controls[index].kind) {
  dialog = &owner;
  wrapper.m_hWnd = Hwnd();
}

ControlRecord::~ControlRecord() {
  // Clearing both handles makes their CWnd destructors skip UnsubclassWindow, so neither looks
  // this record up while it is torn down.
  if (attached != nullptr) attached->m_hWnd = nullptr;
  wrapper.m_hWnd = nullptr;
}

CWnd* ControlRecord::Object() {
  return attached != nullptr ? attached : &wrapper;
}

const ControlState& ControlRecord::State() const {
  return dialog->StateOf(*this);
}

bool ControlRecord::IsButton() const {
  return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton;
}

void ControlRecord::SetText(const std::wstring& text) {
  dialog->StateOf(*this).text = text;
  // A static control's text is kept in its state but never reported to the view.
  if (id != IDC_STATIC) dialog->view->SetText(id, text);
}

bool ControlRecord::Enable(bool enabled) {
  ControlState& state = dialog->StateOf(*this);
  const bool before = state.enabled;
  state.enabled = enabled;
  if (id != IDC_STATIC) dialog->view->Enable(id, enabled);
  return before;
}

LRESULT ControlRecord::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  ControlState& state = dialog->StateOf(*this);
  LRESULT result = 0;
  switch (message) {
    case WM_SETTEXT:
      SetText(lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      result = TRUE;
      break;
    case PBM_SETPOS:
      if (kind != ControlKind::ProgressBar) return 0;
      result = state.position;
      // The unsigned wParam is read back through LPARAM as signed, so a position passed as -1
      // stays -1.
      state.position = static_cast<int>(static_cast<LPARAM>(wParam));
      dialog->view->SetProgressPos(id, state.position);
      break;
    case PBM_SETRANGE:
      if (kind != ControlKind::ProgressBar) return 0;
      // The old range is returned packed, lower in the low word: 0..100 gives 0x00640000.
      result = MAKELPARAM(static_cast<WORD>(state.lower), static_cast<WORD>(state.upper));
      // Each bound is an unsigned 16-bit word, so a lower bound of -1 is stored as 65535.
      state.lower = LOWORD(static_cast<std::uintptr_t>(lParam));
      state.upper = HIWORD(static_cast<std::uintptr_t>(lParam));
      dialog->view->SetProgressRange(id, state.lower, state.upper);
      break;
    case PBM_GETPOS:
      return kind == ControlKind::ProgressBar ? state.position : 0;
    default:
      return 0;
  }
  // The attached object hears of a message only after the state and the view have changed; reads
  // and unknown messages return before this.
  if (attached != nullptr) attached->OnAttachedMessage(message, wParam, lParam);
  return result;
}

// --- Dialogs -------------------------------------------------------------------------------

DialogRecord::DialogRecord(const DialogTemplate& dialogTemplate, CDialog& owner,
                           WindowBackend& backend)
    : dialogTemplate(dialogTemplate), owner(owner), backend(backend) {
  dialog = this;
  // The member copy of the template is walked, the same one each ControlRecord indexes, so
  // states[i] and controls[i] describe the same control.
  for (std::size_t i = 0; i < this->dialogTemplate.controls.size(); ++i) {
    const ControlTemplate& control = this->dialogTemplate.controls[i];
    ControlState state;
    state.text = control.text;
    state.enabled = (control.style & WS_DISABLED) == 0;
    states.push_back(std::move(state));
    controls.push_back(std::make_unique<ControlRecord>(*this, i));
  }
  ModalLoop::Instance().Added(*this);
}

DialogRecord::~DialogRecord() {
  // The view goes first: it may still read what the dialog showed last.
  view.reset();
  controls.clear();
  ModalLoop::Instance().Removed(*this);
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
  // Any value other than ICON_BIG sets the small icon; the old icon of that slot is returned.
  const bool big = wParam == ICON_BIG;
  HICON& slot = big ? bigIcon : smallIcon;
  HICON previous = slot;
  slot = reinterpret_cast<HICON>(lParam);
  view->SetIcon(slot, big);
  return reinterpret_cast<LRESULT>(previous);
}

void DialogRecord::End(int endResult) {
  // A later End, including Abandon's, leaves the result and the view untouched.
  if (ended) return;
  ended = true;
  result = endResult;
  view->End(endResult);
}

void DialogRecord::Refreshed() {
  view->Refreshed();
}

void DialogRecord::StartTimer(UINT_PTR timerId, UINT periodMs) {
  timerPeriods[timerId] = periodMs;
  // Only the due time is clamped: SetTimer with 0 ms first fires 10 ms later, while Timers() still
  // reports 0.
  timerDue[timerId] =
      TimerClock::now() + std::chrono::milliseconds(std::max(periodMs, kShortestPeriodMs));
  view->TimerStarted(timerId, periodMs);
}

bool DialogRecord::KillTimer(UINT_PTR timerId) {
  if (timerPeriods.erase(timerId) == 0) return false;
  timerDue.erase(timerId);
  view->TimerKilled(timerId);
  return true;
}

std::optional<TimerClock::time_point> DialogRecord::NextTimer() const {
  std::optional<TimerClock::time_point> next;
  if (ended) return next;
  for (const auto& [id, due] : timerDue) {
    if (!next || due < *next) next = due;
  }
  return next;
}

bool DialogRecord::Busy() const {
  return HandlerBusy();
}

CommandOutcome DialogRecord::Command(int commandId) {
  if (ended) return CommandOutcome::kEnded;
  if (!HandlerBusy()) return Run(commandId);
  // The close guard: nothing ends the dialog while a handler runs.
  if (commandId == IDOK || commandId == IDCANCEL) return CommandOutcome::kBusy;
  ModalLoop::Instance().Queue(*this, commandId);
  return CommandOutcome::kQueued;
}

CommandOutcome DialogRecord::Run(int commandId) {
  const ControlRecord* control = Control(commandId);
  // Only a button is refused when disabled; an id with no control, or a non-button, still runs.
  if (control != nullptr && control->IsButton() && !control->State().enabled)
    return CommandOutcome::kDisabled;
  const MessageMapEntry* entry =
      FindMessageEntry(owner.GetMessageMap(), WM_COMMAND, BN_CLICKED, commandId);
  // A command with no message-map entry is still reported taken, with nothing run.
  if (entry != nullptr) Dispatch(*this, *entry, 0);
  return CommandOutcome::kTaken;
}

CommandOutcome DialogRecord::Tick(UINT_PTR timerId) {
  if (ended) return CommandOutcome::kEnded;
  // An unknown timer is refused before the busy check, so a killed timer's tick is kNoTimer even
  // while a handler runs.
  if (timerPeriods.count(timerId) == 0) return CommandOutcome::kNoTimer;
  if (HandlerBusy()) return CommandOutcome::kBusy;
  // One WM_TIMER entry serves every timer, with the id as its argument; without one, OnTimer runs
  // at once on this thread.
  const MessageMapEntry* entry = FindMessageEntry(owner.GetMessageMap(), WM_TIMER, 0, 0);
  if (entry != nullptr) {
    Dispatch(*this, *entry, timerId);
  } else {
    owner.OnTimer(timerId);
  }
  return CommandOutcome::kTaken;
}

void DialogRecord::FireTimers(TimerClock::time_point now) {
  // Due ids are collected first because a tick's work may add or erase timers, which would break
  // an iteration over timerDue.
  std::vector<UINT_PTR> due;
  for (const auto& [id, when] : timerDue) {
    if (when <= now) due.push_back(id);
  }
  for (UINT_PTR id : due) {
    // An earlier tick's handler may have ended the dialog, killed or restarted the timer.
    auto found = timerDue.find(id);
    if (ended || found == timerDue.end() || found->second > now) continue;
    // The next due time counts from now and is set before the tick, so a refused tick still fires
    // a period later: period 100 ms, due at 1000, fired at 1030 gives 1130.
    found->second = now + std::chrono::milliseconds(std::max(timerPeriods[id], kShortestPeriodMs));
    Tick(id);
  }
}

void DialogRecord::Abandon(int abandonResult) {
  End(abandonResult);
}

}  // namespace framework::detail
