// Signals as bytes in a pipe: the handler only writes the signal's number (a write is safe in a
// handler), and a thread of the program takes them from the read end in its own time, in a
// poll() loop of its own.
//
// One object catches at a time, for its lifetime; the actions it replaced are put back when it
// goes. A second one made while the first lives catches nothing: the first one's owner hands
// on what the second would have taken.
#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace platform::linux_backend {

class SignalPipe {
 public:
  static constexpr int kMaxSignals = 8;

  // Catches `caught` (at most kMaxSignals of them), with SA_RESTART.
  explicit SignalPipe(std::initializer_list<int> caught);
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  bool Catching() const { return m_read >= 0; }
  // The pipe's read end, for poll(); -1 when this object catches nothing.
  int Descriptor() const { return m_read; }
  // The signals caught since the last call, oldest first.
  std::vector<int> Take();
  // True when `signal` was ignored (SIG_IGN) before this object caught it: the program was
  // started so (nohup, a background job of a script).
  bool WasIgnored(int signal) const;
  // Puts back the action `signal` had before, so that raising it now does what it would have
  // done without this object (end the process, or nothing when it was ignored).
  void PutBack(int signal);

 private:
  int IndexOf(int signal) const;

  int m_read = -1;
  int m_write = -1;
  int m_count = 0;
  int m_signals[kMaxSignals] = {};
  struct sigaction m_previous[kMaxSignals] = {};
};

}  // namespace platform::linux_backend
