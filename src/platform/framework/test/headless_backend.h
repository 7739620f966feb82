// The headless window backend for tests: no window at all. It records in one ordered list every
// dialog shown, refresh, enable, progress range and position, timer started and killed, icon,
// centring, command, tick and end, and it plays a scripted user: the actions a test queues
// before DoModal are taken, one at a time, by the modal loop of whichever dialog shows. When the
// actions run out while a dialog still shows, its loop ends it with -1, so a test never hangs.
//
// Handlers run inline on the test's thread (the modem side runs on virtual time), with the same
// guard as in the window: while one runs, commands and ticks are refused. Inject() performs an
// action at once, so a test can try OK, Cancel or close from inside a running handler (from a
// progress view or a device hook) and see it refused.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/test/recorded_event.h"
#include "platform/framework/test/user_action.h"
#include "platform/framework/window_backend.h"

namespace framework::test {

class HeadlessBackend : public WindowBackend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // --- The scripted user ---------------------------------------------------------------------
  void Queue(UserAction action);
  void Press(int buttonId) { Queue(UserAction::Press(buttonId)); }
  void Escape() { Queue(UserAction::Escape()); }
  void Close() { Queue(UserAction::Close()); }
  void Tick(UINT_PTR timerId) { Queue(UserAction::Tick(timerId)); }
  void Call(std::function<void()> call) { Queue(UserAction::Call(std::move(call))); }
  std::size_t PendingActions() const { return m_actions.size(); }
  // Performs `action` at once on the dialog showing now; returns whether the framework took it
  // (false also when no dialog shows). A Call action just runs.
  bool Inject(const UserAction& action);

  // --- The record -----------------------------------------------------------------------------
  const std::vector<Event>& Events() const { return m_events; }
  std::vector<Event> EventsOf(EventKind kind) const;
  // Every position set on a progress bar, in order.
  std::vector<int> ProgressPositions() const;
  // The texts of control `id` at each refresh, in order.
  std::vector<std::wstring> RefreshedTexts(int id) const;
  void ClearEvents() { m_events.clear(); }
  // Adds a beep to the record (RecordingTestBackend sends the machine's beeps here).
  void RecordBeep(UINT type);
  // Adds the start or end of an update at the machine's tick count (likewise).
  void RecordUpdate(bool started, DWORD tick);

  // --- State now: of the dialog showing now, or else of the dialog that ended last ------------
  bool Showing() const { return !m_stack.empty(); }
  UINT CurrentDialog() const;  // its template id; 0 before any dialog
  std::wstring Text(int id) const;
  bool Enabled(int id) const;
  int ProgressPos() const;
  std::pair<int, int> ProgressRange() const;
  std::map<UINT_PTR, UINT> ActiveTimers() const;  // timer id -> period in ms
  HICON Icon(bool big) const;
  // The result of the dialog that ended last; empty before any ended.
  std::optional<int> LastResult() const { return m_lastResult; }

  // WindowBackend
  std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialog,
                                         DialogEvents& events) override;
  bool HandlersOnWorker() const override { return false; }
  void PostToUiThread(std::function<void()> call) override;

  // Used by the views.
  struct DialogState;
  class View;

 private:
  friend class View;
  void Record(Event event);
  const DialogState* Current() const;
  bool Perform(DialogState& dialog, DialogEvents& events, const UserAction& action);

  std::deque<UserAction> m_actions;
  std::vector<Event> m_events;
  // Dialogs showing, innermost last, with the framework's events object of each.
  std::vector<std::pair<DialogState*, DialogEvents*>> m_stack;
  std::shared_ptr<DialogState> m_lastEnded;
  std::optional<int> m_lastResult;
  std::deque<std::function<void()>> m_posted;
};

// A HeadlessBackend installed as the window backend for its lifetime.
class ScopedHeadlessBackend : public HeadlessBackend {
 public:
  ScopedHeadlessBackend();
  ~ScopedHeadlessBackend() override;

 private:
  WindowBackend* m_previous;
};

}  // namespace framework::test
