// SIGTERM, SIGINT, SIGHUP and SIGQUIT in the loader.
//
// While an update of the modem's flash runs, none of them ends the program: each is noted, once
// for each signal, for the user (through the front-end, among the status output) and in the
// system log, and the first of them is acted on when the update has ended: the front-end
// closes its dialogs and the program ends. After a successful update it ends as it always does
// (status 0); after a failed one it ends as that signal would have ended it (ExitStatus).
//
// Outside an update the front-end handles the signals it takes (in the terminal Ctrl-C is
// Cancel and SIGHUP a lost terminal); any other ends the program at once, as the signal would
// have, with what the front-end changed (the terminal's modes) put back first. A signal that
// the program was started ignoring (nohup, a script's background job) stays ignored, unless the
// front-end takes it outside an update.
//
// The handler only writes the signal's number into a SignalPipe; a thread of this object's own
// takes it from there and decides.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/signal_pipe.h"

namespace platform::linux_backend {

// What a front-end does for the stop signals. Take, Note and CloseDialogs may be called on any
// thread (the signals' thread, or the handler thread as an update ends); they hand their work
// to the user-interface thread.
class StopSignalFrontEnd {
 public:
  // Outside an update: true when the front-end takes `signal` and handles it itself; false: the
  // program ends as the signal would.
  virtual bool Take(int signal) = 0;
  // A line for the user, among the status output.
  virtual void Note(const std::string& text) = 0;
  // The update has ended with a signal waiting: every dialog that shows ends, so that the
  // program ends.
  virtual void CloseDialogs() = 0;
  // The process is about to end by a signal: put back what the front-end changed (the
  // terminal's modes). Quick, and safe on any thread.
  virtual void Restore() = 0;

 protected:
  ~StopSignalFrontEnd() = default;
};

class StopSignals {
 public:
  // Where the notes go besides the front-end (the system log, in the program).
  using Log = std::function<void(const std::string& text)>;

  // Catches the four signals from now on, unless another catcher lives (Catching() false).
  explicit StopSignals(Log log);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool Catching() const { return m_pipe.Catching(); }
  // The front-end from now on (null: none). Returns once no call into the earlier one runs.
  void SetFrontEnd(StopSignalFrontEnd* frontEnd);

  void UpdateStarted();
  void UpdateEnded();
  // The signal that waits for the running update to end, or waited for the last one; 0: none.
  int Waiting() const;
  // Once the dialogs have closed, with the program's exit status: `status`, unless a signal
  // waited for an update that failed (`status` not 0); the process then ends by that signal.
  int ExitStatus(int status);
  // What a shell will see of ExitStatus(status): `status`, or 128 + n when it ends the process by
  // signal n.
  int ShellStatus(int status) const;

  // The texts of the notes, for `signal`.
  static std::string DeferredText(int signal);
  static std::string ActingText(int signal);

 private:
  void Watch();
  void Handle(int signal);
  // With m_mutex held: ExitStatus(status) ends the process by the waiting signal.
  bool EndsBySignal(int status) const;
  // Tells the log and the front-end.
  void Tell(const std::string& text);
  // Puts back the front-end's changes and the signal's own action, and raises it. Returns only
  // when the signal does not end the process.
  void EndBy(int signal);

  Log m_log;
  SignalPipe m_pipe;
  int m_stop = -1;  // an eventfd: rung to end the watching thread

  mutable std::mutex m_mutex;  // the update's state; taken before m_frontEndMutex
  bool m_updating = false;
  int m_waiting = 0;
  std::uint64_t m_noted = 0;  // bit n: signal n was noted during this update

  std::mutex m_frontEndMutex;  // held while the front-end is called
  StopSignalFrontEnd* m_frontEnd = nullptr;

  std::thread m_watcher;
};

}  // namespace platform::linux_backend
