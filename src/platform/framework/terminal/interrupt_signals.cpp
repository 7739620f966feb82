#include "platform/framework/terminal/interrupt_signals.h"

namespace framework::terminal {

InterruptSignals::InterruptSignals() {
  // Whoever catches the interrupts, a closed output must not end the program.
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  sigaction(SIGPIPE, &ignored, &m_previousPipe);
}

InterruptSignals::~InterruptSignals() {
  sigaction(SIGPIPE, &m_previousPipe, nullptr);
}

}  // namespace framework::terminal
