#include "platform/linux/stop_signals.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

namespace platform::linux_backend {

namespace {

std::string SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "signal " + std::to_string(signal);
  }
}

std::uint64_t Bit(int signal) {
  return signal > 0 && signal < 64 ? std::uint64_t{1} << signal : 0;
}

}  // namespace

std::string StopSignals::DeferredText(int signal) {
  return SignalName(signal) +
         " received: the update goes on; the program ends once it has finished.";
}

std::string StopSignals::ActingText(int signal) {
  return "The update has finished: the program ends, as " + SignalName(signal) + " asked.";
}

StopSignals::StopSignals(Log log)
    : m_log(std::move(log)), m_pipe{SIGTERM, SIGINT, SIGHUP, SIGQUIT} {
  if (!m_pipe.Catching()) return;
  m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_stop < 0) return;
  m_watcher = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  if (m_watcher.joinable()) {
    const std::uint64_t one = 1;
    (void)!::write(m_stop, &one, sizeof one);
    m_watcher.join();
  }
  if (m_stop >= 0) ::close(m_stop);
}

void StopSignals::SetFrontEnd(StopSignalFrontEnd* frontEnd) {
  std::lock_guard<std::mutex> lock(m_frontEndMutex);
  m_frontEnd = frontEnd;
}

void StopSignals::UpdateStarted() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_updating = true;
  // A signal that waited for an earlier update still waits: a program that goes on to a second
  // one (the recovery's NV restore after its flash) ends by it once that has ended too.
}

void StopSignals::UpdateEnded() {
  int waiting = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_updating = false;
    waiting = m_waiting;
  }
  if (waiting == 0) return;
  Tell(ActingText(waiting));
  std::lock_guard<std::mutex> lock(m_frontEndMutex);
  if (m_frontEnd != nullptr) m_frontEnd->CloseDialogs();
}

bool StopSignals::EndsBySignal(int status) const {
  return m_waiting != 0 && status != 0;
}

int StopSignals::Waiting() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waiting;
}

int StopSignals::ExitStatus(int status) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (EndsBySignal(status)) EndBy(m_waiting);
  return status;
}

int StopSignals::ShellStatus(int status) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return EndsBySignal(status) ? 128 + m_waiting : status;
}

void StopSignals::Watch() {
  for (;;) {
    pollfd watched[2] = {{m_pipe.Descriptor(), POLLIN, 0}, {m_stop, POLLIN, 0}};
    // Sleeps until a signal arrives or the object goes.
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    for (int signal : m_pipe.Take()) Handle(signal);
  }
}

void StopSignals::Handle(int signal) {
  // The update's state is held until the signal is dealt with: an update cannot start between
  // the decision and the end of the program.
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_updating) {
    if (m_pipe.WasIgnored(signal)) return;
    if (m_waiting == 0) m_waiting = signal;
    if ((m_noted & Bit(signal)) != 0) return;
    m_noted |= Bit(signal);
    lock.unlock();
    Tell(DeferredText(signal));
    return;
  }
  {
    std::lock_guard<std::mutex> frontEndLock(m_frontEndMutex);
    if (m_frontEnd != nullptr && m_frontEnd->Take(signal)) return;
  }
  if (m_pipe.WasIgnored(signal)) return;
  EndBy(signal);
}

void StopSignals::Tell(const std::string& text) {
  if (m_log) m_log(text);
  std::lock_guard<std::mutex> lock(m_frontEndMutex);
  if (m_frontEnd != nullptr) m_frontEnd->Note(text);
}

void StopSignals::EndBy(int signal) {
  {
    std::lock_guard<std::mutex> lock(m_frontEndMutex);
    if (m_frontEnd != nullptr) m_frontEnd->Restore();
  }
  m_pipe.PutBack(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  // Delivered before raise() returns: the process ends here as the signal would have ended it.
  ::raise(signal);
}

}  // namespace platform::linux_backend
