// Ctrl-C (SIGINT) and a lost connection (SIGHUP) as bytes in a pipe, so that the terminal's
// user-interface thread takes them in its poll() loop instead of the program dying in the
// middle of an update. SIGPIPE is ignored: a closed output is a failed write, not an end.
//
// One object catches the signals at a time, for its lifetime (platform::linux_backend::
// SignalPipe); the actions it replaced are put back when it goes. While another catcher lives
// (a second one of these, or the machine's stop signals in the program), it catches nothing:
// the machine then hands Ctrl-C and SIGHUP to the backend itself.
#pragma once

#include <csignal>
#include <vector>

#include "platform/linux/signal_pipe.h"

namespace framework::terminal {

class InterruptSignals {
 public:
  InterruptSignals();
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The pipe's read end, for poll(); -1 when this object catches nothing.
  int Descriptor() const { return m_pipe.Descriptor(); }
  // The signals caught since the last call, oldest first (SIGINT, SIGHUP).
  std::vector<int> Take() { return m_pipe.Take(); }

 private:
  platform::linux_backend::SignalPipe m_pipe{SIGINT, SIGHUP};
  struct sigaction m_previousPipe {};
};

}  // namespace framework::terminal
