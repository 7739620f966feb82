/*
 * Runs the user-interface thread's modal loop. Calls posted from any thread are queued under a
 * mutex and run in order by RunPosted. Each dialog's Run cycles through posted calls, input,
 * timers and a backend wait until the dialog has ended. Input is taken as the backend's pacing
 * allows: live input at once, typed-ahead input only while the dialog waits for the user, and
 * scripted input one action at a time while no handler runs. The free functions at the end give
 * the backends and the handler thread their view of the single instance.
 */
#include "platform/framework/modal_loop.h"

#include <algorithm>

#include "platform/framework/ui_thread.h"
#include "platform/framework/window_record.h"

namespace framework {

namespace detail {

ModalLoop& ModalLoop::Instance() {
  static ModalLoop* loop = new ModalLoop;
  return *loop;
}

// --- The posted calls --------------------------------------------------------------------------

void ModalLoop::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(m_postedMutex);
    m_posted.push_back(std::move(call));
  }
  // The backend is woken only after the lock is released, so the mutex is not held across backend
  // code; with no backend installed the call simply stays queued until the next RunPosted.
  if (WindowBackend* backend = CurrentWindowBackend()) backend->Wake();
}

void ModalLoop::RunPosted() {
  for (;;) {
    std::function<void()> call;
    {
      // Takes one call at a time under the lock and runs it unlocked, so a call may itself Post
      // (and that call runs in this same pass), and other threads can post meanwhile.
      std::lock_guard<std::mutex> lock(m_postedMutex);
      if (m_posted.empty()) return;
      call = std::move(m_posted.front());
      m_posted.pop_front();
    }
    call();
  }
}

void ModalLoop::DropPosted() {
  std::deque<std::function<void()>> dropped;
  // The lock_guard is declared after `dropped`, so it is released first and the dropped functions
  // are destroyed without the mutex held.
  std::lock_guard<std::mutex> lock(m_postedMutex);
  dropped.swap(m_posted);
}

// --- The dialogs -------------------------------------------------------------------------------

void ModalLoop::Added(DialogRecord& dialog) {
  m_dialogs.push_back(&dialog);
}

void ModalLoop::Removed(DialogRecord& dialog) {
  // Removing a dialog also takes it off the showing list and discards its queued clicks, so
  // HandlerEnded never reaches a record that has gone.
  std::erase(m_dialogs, &dialog);
  std::erase(m_showing, &dialog);
  std::erase_if(m_queued,
                [&dialog](const QueuedCommand& queued) { return queued.dialog == &dialog; });
}

void ModalLoop::AbandonAll(int result) {
  // Goes by a copy because Abandon may end and remove other dialogs, and checks each one against
  // the live list first; going from the back ends the innermost dialog first.
  const std::vector<DialogRecord*> showing = m_showing;
  for (auto dialog = showing.rbegin(); dialog != showing.rend(); ++dialog) {
    if (std::find(m_showing.begin(), m_showing.end(), *dialog) == m_showing.end()) continue;
    if (!(*dialog)->ended) (*dialog)->Abandon(result);
  }
}

void ModalLoop::Run(DialogRecord& dialog) {
  WindowBackend& backend = dialog.backend;
  DialogView& view = *dialog.view;
  m_showing.push_back(&dialog);
  view.Show();
  // `ended` is checked after every step, because posted calls, input and timers can each run a
  // handler that ends the dialog.
  while (!dialog.ended) {
    RunPosted();
    if (dialog.ended) break;
    const bool took = TakeInput(dialog);
    if (dialog.ended) break;
    const InputPacing pacing = backend.Pacing();
    if (pacing != InputPacing::kScripted) FireTimers(TimerClock::now());
    if (dialog.ended) break;
    if (took) continue;  // the pace may allow the next input at once
    // The wait ends at the earliest timer of any dialog (none under scripted pacing) and is told
    // whether input may be taken now.
    backend.Wait(view, NextDeadline(pacing), MayTake(pacing, dialog));
  }
  // Taken off the showing list before hiding, so ActiveDialog then names the dialog around it.
  std::erase(m_showing, &dialog);
  view.Hide();
}

// --- The input's rules -------------------------------------------------------------------------

bool ModalLoop::WaitsForUser(const DialogRecord& dialog) {
  return !dialog.ended && !HandlerBusy() && !dialog.NextTimer();
}

bool ModalLoop::MayTake(InputPacing pacing, const DialogRecord& dialog) {
  // Example: under kTypedAhead, input held while the dialog's own timer is set is not taken until
  // that timer is gone and no handler runs.
  switch (pacing) {
    case InputPacing::kLive:
      return true;
    case InputPacing::kTypedAhead:
      return WaitsForUser(dialog);
    case InputPacing::kScripted:
      return !HandlerBusy();
  }
  return false;
}

bool ModalLoop::TakeInput(DialogRecord& dialog) {
  WindowBackend& backend = dialog.backend;
  const InputPacing pacing = backend.Pacing();
  bool took = false;
  while (!dialog.ended) {
    std::string cause;
    const InputState state = backend.Input(cause);
    if (state == InputState::kNone) break;
    if (state == InputState::kEnded) {
      EndOfInput(dialog, cause);
      break;
    }
    // When MayTake refuses, nothing is forwarded in this pass and the loop stops reading input.
    if (!MayTake(pacing, dialog)) break;
    backend.ForwardInput(*dialog.view);
    took = true;
    if (pacing == InputPacing::kScripted) break;  // one action, then the window again
  }
  return took;
}

void ModalLoop::EndOfInput(DialogRecord& dialog, const std::string& cause) {
  // End of input goes in steps. While a handler runs, the view is told once that its waits are
  // cancelled (except under scripted pacing). Under scripted pacing the dialog is abandoned with
  // kScriptRanOutResult. Otherwise Cancel is given and reported the first time, and if the dialog
  // is still alive on a later pass it is abandoned.
  if (dialog.ended || HandlerBusy()) {
    // Looked at again once the handler's end has been taken.
    if (!dialog.ended && dialog.backend.Pacing() != InputPacing::kScripted &&
        !dialog.cancelWaitTold) {
      dialog.cancelWaitTold = true;
      dialog.view->CancelWaits(cause);
    }
    return;
  }
  if (dialog.backend.Pacing() == InputPacing::kScripted) {
    dialog.Abandon(kScriptRanOutResult);
    return;
  }
  if (!dialog.endCancelGiven) {
    dialog.endCancelGiven = true;
    const CommandOutcome outcome = dialog.Command(IDCANCEL);
    dialog.view->CommandGiven(IDCANCEL, cause, outcome);
    return;
  }
  // Cancel was taken and the dialog goes on, but nobody can answer it any more.
  dialog.Abandon(kEndOfInputResult);
}

// --- Timers and clicks -------------------------------------------------------------------------

std::optional<TimerClock::time_point> ModalLoop::NextDeadline(InputPacing pacing) const {
  std::optional<TimerClock::time_point> next;
  if (pacing == InputPacing::kScripted) return next;  // its ticks are its actions
  for (const DialogRecord* dialog : m_dialogs) {
    const auto due = dialog->NextTimer();
    // Example: timers due in 50 ms and in 20 ms on two dialogs give the 20 ms one; if no dialog
    // has a timer, `next` stays empty and the wait has no deadline.
    if (due && (!next || *due < *next)) next = due;
  }
  return next;
}

void ModalLoop::FireTimers(TimerClock::time_point now) {
  // A tick may run a handler inline that makes or ends dialogs: go by a copy, and skip the
  // dialogs that have gone meanwhile.
  const std::vector<DialogRecord*> dialogs = m_dialogs;
  for (DialogRecord* dialog : dialogs) {
    if (std::find(m_dialogs.begin(), m_dialogs.end(), dialog) == m_dialogs.end()) continue;
    dialog->FireTimers(now);
  }
}

void ModalLoop::Queue(DialogRecord& dialog, int id) {
  m_queued.push_back({&dialog, id});
}

void ModalLoop::HandlerEnded() {
  // Stops as soon as a replayed click starts a handler again, leaving the rest for that handler's
  // end.
  while (!HandlerBusy() && !m_queued.empty()) {
    const QueuedCommand queued = m_queued.front();
    m_queued.pop_front();
    DialogRecord& dialog = *queued.dialog;  // a dialog that goes takes its clicks along
    // A click for a dialog that has already ended is reported as kEnded without being run.
    const CommandOutcome outcome = dialog.ended ? CommandOutcome::kEnded : dialog.Run(queued.id);
    if (dialog.view) dialog.view->QueuedCommandDone(queued.id, outcome);
  }
}

}  // namespace detail

// --- What the backends and the handler thread see ----------------------------------------------

void PostToUiThread(std::function<void()> call) {
  detail::ModalLoop::Instance().Post(std::move(call));
}

void RunPostedCalls() {
  detail::ModalLoop::Instance().RunPosted();
}

void SoonOnUiThread(std::function<void()> operation) {
  // On the handler thread the operation goes through CallOnUiThread; from any other thread it is
  // posted and runs at the next RunPosted.
  if (OnHandlerThread()) {
    CallOnUiThread(operation);
  } else {
    PostToUiThread(std::move(operation));
  }
}

std::vector<DialogModel*> ShowingDialogs() {
  const auto& showing = detail::ModalLoop::Instance().Showing();
  return {showing.begin(), showing.end()};
}

DialogModel* ActiveDialog() {
  const auto& showing = detail::ModalLoop::Instance().Showing();
  return showing.empty() ? nullptr : showing.back();
}

// -1 means no deadline and a passed deadline gives 0. Otherwise the time left is rounded up to
// whole milliseconds and capped at one day: 1.2 ms gives 2, and 30 hours gives 86400000.
int MillisecondsUntil(std::optional<TimerClock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = *deadline - TimerClock::now();
  if (left <= TimerClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 24LL * 60 * 60 * 1000));
}

}  // namespace framework
