// Inside the framework: the modal loop, one for the user-interface thread. It holds the calls
// posted to that thread, the dialogs that exist and those that show (innermost last), the clicks
// queued while a handler runs, and the next timer's deadline, and it keeps the rules of the
// input (InputPacing): when an input is taken, what the end of the input does, and how a
// scripted user's dialog ends. The installed backend only waits, draws and forwards.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/window_backend.h"

namespace framework::detail {

struct DialogRecord;

class ModalLoop {
 public:
  // Never destroyed: a handler's last post may come while the program exits.
  static ModalLoop& Instance();

  // Any thread: `call` runs on the user-interface thread soon; the backend is woken.
  void Post(std::function<void()> call);
  // User-interface thread: runs the calls posted so far, in order.
  void RunPosted();
  // The backend changes: the calls posted for the one before are dropped.
  void DropPosted();

  // User-interface thread. A dialog exists from its record's making to its end (its timers
  // count); it shows while its loop runs.
  void Added(DialogRecord& dialog);
  void Removed(DialogRecord& dialog);
  // Runs the modal loop of `dialog` until it has ended.
  void Run(DialogRecord& dialog);
  // The dialogs that show, innermost last.
  const std::vector<DialogRecord*>& Showing() const { return m_showing; }
  // Every dialog that shows ends with `result` as an abandoned one, innermost first.
  void AbandonAll(int result);

  // A click given to `dialog` while a handler runs: delivered once no handler runs.
  void Queue(DialogRecord& dialog, int id);
  // A handler's end has been taken: the queued clicks are delivered in order until one of them
  // starts a handler again.
  void HandlerEnded();

 private:
  ModalLoop() = default;
  // Takes what the input holds as the pace allows; true when something was forwarded.
  bool TakeInput(DialogRecord& dialog);
  void EndOfInput(DialogRecord& dialog, const std::string& cause);
  // No handler runs and no timer of the dialog's own is set.
  static bool WaitsForUser(const DialogRecord& dialog);
  static bool MayTake(InputPacing pacing, const DialogRecord& dialog);
  std::optional<TimerClock::time_point> NextDeadline(InputPacing pacing) const;
  void FireTimers(TimerClock::time_point now);

  struct QueuedCommand {
    DialogRecord* dialog;
    int id;
  };

  std::mutex m_postedMutex;
  std::deque<std::function<void()>> m_posted;
  std::vector<DialogRecord*> m_dialogs;  // every dialog that exists, oldest first
  std::vector<DialogRecord*> m_showing;  // innermost last
  std::deque<QueuedCommand> m_queued;
};

}  // namespace framework::detail
