/*
 * Turns caught signals into bytes in a non-blocking pipe. The handler writes each signal's number
 * to the write end, which is held in a process-wide atomic, and Take drains the read end. The
 * constructor claims that atomic by compare-and-swap, so only one object installs handlers at a
 * time.
 */
#include "platform/linux/signal_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace platform::linux_backend {

namespace {

// The write end of the pipe of the object that catches; -1 when none does.
std::atomic<int> g_signalWrite{-1};

void OnSignal(int signal) {
  // The handler's write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const int descriptor = g_signalWrite.load();
  if (descriptor >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(descriptor, &byte, 1);  // a full pipe already holds enough of them
  }
  errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::initializer_list<int> caught) {
  if (caught.size() > static_cast<std::size_t>(kMaxSignals)) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  int expected = -1;
  // The claim fails while another object holds the slot; this one then keeps m_read at -1 and
  // catches nothing.
  if (!g_signalWrite.compare_exchange_strong(expected, ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  m_read = ends[0];
  m_write = ends[1];

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : caught) {
    m_signals[m_count] = signal;
    sigaction(signal, &action, &m_previous[m_count]);
    ++m_count;
  }
}

SignalPipe::~SignalPipe() {
  if (m_read < 0) return;
  // The saved actions go back first, and only then is the slot freed for a later object.
  for (int i = 0; i < m_count; ++i) sigaction(m_signals[i], &m_previous[i], nullptr);
  g_signalWrite = -1;
  ::close(m_read);
  ::close(m_write);
}

std::vector<int> SignalPipe::Take() {
  std::vector<int> taken;
  if (m_read < 0) return taken;
  std::array<unsigned char, 64> bytes{};
  for (;;) {
    const ssize_t got = ::read(m_read, bytes.data(), bytes.size());
    // A result of 0 or less means the pipe is empty (EAGAIN on the non-blocking end) or failed,
    // and either one ends the draining.
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) taken.push_back(bytes[static_cast<std::size_t>(i)]);
  }
  return taken;
}

int SignalPipe::IndexOf(int signal) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_signals[i] == signal) return i;
  }
  return -1;
}

bool SignalPipe::WasIgnored(int signal) const {
  const int index = IndexOf(signal);
  return m_read >= 0 && index >= 0 && m_previous[index].sa_handler == SIG_IGN;
}

void SignalPipe::PutBack(int signal) {
  const int index = IndexOf(signal);
  if (m_read >= 0 && index >= 0) sigaction(signal, &m_previous[index], nullptr);
}

}  // namespace platform::linux_backend
