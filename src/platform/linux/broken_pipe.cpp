/*
 * Installs SIG_IGN as the process-wide action for SIGPIPE, discarding whatever action was set
 * before.
 */
#include "platform/linux/broken_pipe.h"

#include <csignal>

namespace platform::linux_backend {

void IgnoreBrokenPipes() {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  sigaction(SIGPIPE, &ignored, nullptr);
}

}  // namespace platform::linux_backend
