// Ctrl-C (SIGINT) and a lost connection (SIGHUP) as bytes in a pipe, so that the terminal's
// user-interface thread takes them in its poll() loop instead of the program dying in the
// middle of an update. SIGPIPE is ignored: a closed output is a failed write, not an end.
//
// One object catches the signals at a time, for its lifetime; the actions it replaced are put
// back when it goes. A second one made while the first lives catches nothing.
#pragma once

#include <csignal>
#include <vector>

namespace framework::terminal {

class InterruptSignals {
 public:
  InterruptSignals();
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The pipe's read end, for poll(); -1 when this object catches nothing.
  int Descriptor() const { return m_read; }
  // The signals caught since the last call, oldest first (SIGINT, SIGHUP).
  std::vector<int> Take();

 private:
  int m_read = -1;
  int m_write = -1;
  bool m_installed = false;
  struct sigaction m_previousInt {};
  struct sigaction m_previousHup {};
  struct sigaction m_previousPipe {};
};

}  // namespace framework::terminal
