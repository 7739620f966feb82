#include "platform/linux/beep.h"

#include <unistd.h>

namespace platform::linux_backend {

void TerminalBell(UINT /*type*/) {
  if (isatty(STDERR_FILENO) != 1) return;
  const char bell = '\a';
  (void)!write(STDERR_FILENO, &bell, 1);  // a bell that cannot ring is no fault
}

}  // namespace platform::linux_backend
