/*
 * Makes a pseudo-terminal pair, puts its slave end into raw mode and owns both descriptors.
 * CloseMaster may drop the master early, and the destructor closes whatever is still open.
 */
#include "platform/linux/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace platform::linux_backend {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Open() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) return nullptr;
  char path[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, path, sizeof path) != 0) {
    close(master);
    return nullptr;
  }
  // Every failure from here on closes each descriptor already opened, so nothing leaks when Open
  // returns null.
  const int slave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  termios line{};
  if (slave < 0 || tcgetattr(slave, &line) != 0) {
    if (slave >= 0) close(slave);
    close(master);
    return nullptr;
  }
  cfmakeraw(&line);
  line.c_cflag |= CLOCAL | CREAD;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  (void)tcsetattr(slave, TCSANOW, &line);
  return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(master, slave, path));
}

PseudoTerminal::~PseudoTerminal() {
  CloseMaster();
  close(m_slave);
}

void PseudoTerminal::CloseMaster() {
  if (m_master >= 0) close(m_master);
  // Setting -1 means a second call, or the destructor after it, closes nothing twice.
  m_master = -1;
}

}  // namespace platform::linux_backend
