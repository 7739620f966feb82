// The headless window backend for tests: no window at all. It records in one ordered list every
// dialog shown, refresh, enable, progress range and position, timer started and killed, icon,
// centring, command (taken, queued or refused), tick, beep and end, and it is the input of a
// scripted user (InputPacing::kScripted): the actions a test queues before DoModal are taken by
// the framework's modal loop of whichever dialog shows, one at a time, each once no handler
// runs (a user who waits for the window). When the actions run out while a dialog still shows,
// the loop ends it with -1, so a test never hangs.
// Announcements (framework::Announce) go into a list of their own.
//
// Handlers run on the framework's handler thread as in the program, their window operations
// carried to the test's thread (the modal loop's). Inject() performs an action at once, also
// from inside a running handler (a progress view, a device hook), so a test can try OK, Cancel,
// a click or close while it runs and see what becomes of it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
  // Performs `action` at once on the dialog showing now, on the user-interface thread (carried
  // there from the handler thread); returns what became of it (kEnded when no dialog shows; a
  // Call action just runs and counts as taken).
  CommandOutcome Inject(const UserAction& action);

  // --- The record -----------------------------------------------------------------------------
  const std::vector<Event>& Events() const { return m_events; }
  std::vector<Event> EventsOf(EventKind kind) const;
  // Every position set on a progress bar, in order.
  std::vector<int> ProgressPositions() const;
  // The texts of control `id` at each refresh, in order.
  std::vector<std::wstring> RefreshedTexts(int id) const;
  // Adds the start or end of an update at the machine's tick count (RecordingTestBackend sends
  // the machine's here); on the user-interface thread.
  void RecordUpdate(bool started, DWORD tick);

  // --- State now: of the dialog showing now, or else of the dialog that ended last ------------
  UINT CurrentDialog() const;  // its template id; 0 before any dialog
  std::wstring Text(int id) const;
  bool Enabled(int id) const;
  int ProgressPos() const;
  std::pair<int, int> ProgressRange() const;
  std::map<UINT_PTR, UINT> ActiveTimers() const;  // timer id -> period in ms
  HICON Icon(bool big) const;
  // The result of the dialog that ended last; empty before any ended.
  std::optional<int> LastResult() const { return m_lastResult; }
  // Every announcement made, in order (a record of its own: no dialog shows it).
  const std::vector<Announcement>& Announcements() const { return m_announcements; }

  // WindowBackend
  std::unique_ptr<DialogView> CreateView(DialogModel& dialog) override;
  void Beep(UINT type) override;
  InputPacing Pacing() const override { return InputPacing::kScripted; }
  void Wait(DialogView& active, std::optional<TimerClock::time_point> deadline,
            bool wantInput) override;
  void Wake() override;
  InputState Input(std::string& cause) override;
  void ForwardInput(DialogView& active) override;
  void Announce(const Announcement& announcement) override {
    m_announcements.push_back(announcement);
  }

  // What a dialog showed, kept once it has gone.
  struct Snapshot;
  class View;

 private:
  friend class View;
  void Record(Event event);
  // The state to answer from: the dialog showing now, else the last one gone.
  Snapshot Current() const;
  CommandOutcome Perform(DialogModel& dialog, const UserAction& action);

  std::deque<UserAction> m_actions;
  std::vector<Event> m_events;
  std::shared_ptr<const Snapshot> m_lastGone;
  std::optional<int> m_lastResult;
  std::vector<Announcement> m_announcements;

  std::mutex m_wakeMutex;
  std::condition_variable m_woken;
  bool m_wakeWaits = false;
};

// A HeadlessBackend installed as the window backend for its lifetime.
class ScopedHeadlessBackend : public HeadlessBackend {
 private:
  ScopedWindowBackend m_installed{*this};
};

}  // namespace framework::test
