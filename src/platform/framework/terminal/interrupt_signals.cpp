#include "platform/framework/terminal/interrupt_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace framework::terminal {

namespace {

// The write end of the pipe of the object that catches the signals; -1 when none does.
std::atomic<int> g_signalWrite{-1};

void OnSignal(int signal) {
  const int saved = errno;
  const int descriptor = g_signalWrite.load();
  if (descriptor >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    (void)::write(descriptor, &byte, 1);  // a full pipe already holds enough of them
  }
  errno = saved;
}

}  // namespace

InterruptSignals::InterruptSignals() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  int expected = -1;
  if (!g_signalWrite.compare_exchange_strong(expected, ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  m_read = ends[0];
  m_write = ends[1];
  m_installed = true;

  struct sigaction caught {};
  caught.sa_handler = OnSignal;
  sigemptyset(&caught.sa_mask);
  caught.sa_flags = SA_RESTART;
  sigaction(SIGINT, &caught, &m_previousInt);
  sigaction(SIGHUP, &caught, &m_previousHup);
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  sigaction(SIGPIPE, &ignored, &m_previousPipe);
}

InterruptSignals::~InterruptSignals() {
  if (!m_installed) return;
  sigaction(SIGINT, &m_previousInt, nullptr);
  sigaction(SIGHUP, &m_previousHup, nullptr);
  sigaction(SIGPIPE, &m_previousPipe, nullptr);
  g_signalWrite = -1;
  ::close(m_read);
  ::close(m_write);
}

std::vector<int> InterruptSignals::Take() {
  std::vector<int> taken;
  if (m_read < 0) return taken;
  std::array<unsigned char, 64> bytes{};
  for (;;) {
    const ssize_t got = ::read(m_read, bytes.data(), bytes.size());
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) taken.push_back(bytes[static_cast<std::size_t>(i)]);
  }
  return taken;
}

}  // namespace framework::terminal
