#include "platform/linux/linux_backend.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

#include "platform/linux/login_inhibitor.h"
#include "platform/linux/monotonic_time.h"
#include "platform/linux/port_names.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/system_log.h"
#include "platform/linux/thread.h"

namespace platform::linux_backend {

namespace {

// What whoever tries to shut the machine down, or closes its lid, is told.
constexpr const char* kShutdownReason =
    "Writing the modem's firmware: a shutdown now would leave the modem without one";
constexpr const char* kLidReason =
    "Writing the modem's firmware: suspending on the lid now would leave the modem without one";

// Lets go of the lock held by `fd`, if any.
void Release(int& fd, const char* what) {
  if (fd < 0) return;
  close(fd);
  fd = -1;
  WriteDebugLog(what);
}

void LogNotice(const std::string& text) {
  WriteNoticeLog(text.c_str());
}

}  // namespace

LinuxBackend::LinuxBackend(std::string powerSupplyRoot)
    : m_powerSupplyRoot(std::move(powerSupplyRoot)) {}

LinuxBackend::~LinuxBackend() {
  if (m_shutdownLockFd >= 0) close(m_shutdownLockFd);
  if (m_lidLockFd >= 0) close(m_lidLockFd);
}

void LinuxBackend::SetBeepSink(BeepSink sink) {
  std::lock_guard<std::mutex> lock(m_beepMutex);
  m_beepSink = std::move(sink);
}

namespace {

thread_local DWORD t_openError = ERROR_FILE_NOT_FOUND;

}  // namespace

std::unique_ptr<SerialPort> LinuxBackend::OpenSerial(const std::wstring& name) {
  const std::string path = ResolvePortName(name);
  t_openError = ERROR_FILE_NOT_FOUND;
  if (path.empty()) return nullptr;
  std::unique_ptr<SerialPort> port = LinuxSerialPort::Open(path);
  if (port == nullptr) {
    // Held: another program's exclusive mode or its lock on the device.
    if (errno == EBUSY || errno == EWOULDBLOCK) t_openError = ERROR_SHARING_VIOLATION;
    if (errno == EACCES || errno == EPERM) t_openError = ERROR_ACCESS_DENIED;
  }
  return port;
}

DWORD LinuxBackend::LastOpenError() {
  return t_openError;
}

std::string LinuxBackend::PortDevice(const std::wstring& name) {
  return DeviceOfPort(name);
}

DWORD LinuxBackend::TickCount() {
  return MonotonicTickCount();
}

void LinuxBackend::Sleep(DWORD milliseconds) {
  SleepMs(milliseconds);
}

bool LinuxBackend::PowerStatus(SYSTEM_POWER_STATUS_EX2& status) {
  return ReadPowerStatus(m_powerSupplyRoot, status);
}

std::unique_ptr<KernelObject> LinuxBackend::StartThread(LPTHREAD_START_ROUTINE routine,
                                                        void* parameter) {
  return StartRoutineThread(routine, parameter);
}

void LinuxBackend::IdleTimerReset() {
  m_keepAwake.Reset();
}

void LinuxBackend::Beep(UINT type) {
  BeepSink sink;
  {
    std::lock_guard<std::mutex> lock(m_beepMutex);
    sink = m_beepSink;
  }
  if (sink) {
    sink(type);
  } else {
    TerminalBell(type);
  }
}

void LinuxBackend::DebugLog(const char* text) {
  WriteDebugLog(text);
}

bool LinuxBackend::CatchStopSignals() {
  if (m_stopSignals) return m_stopSignals->Catching();
  m_stopSignals = std::make_unique<StopSignals>(LogNotice);
  return m_stopSignals->Catching();
}

bool LinuxBackend::SetStopSignalFrontEnd(StopSignalFrontEnd* frontEnd) {
  if (!m_stopSignals || !m_stopSignals->Catching()) return false;
  m_stopSignals->SetFrontEnd(frontEnd);
  return true;
}

int LinuxBackend::ExitStatus(int status) {
  return m_stopSignals ? m_stopSignals->ExitStatus(status) : status;
}

int LinuxBackend::ShellStatus(int status) const {
  return m_stopSignals ? m_stopSignals->ShellStatus(status) : status;
}

void LinuxBackend::UpdateStarted() {
  // Signals are held back at once; the bus may take its time.
  if (m_stopSignals) m_stopSignals->UpdateStarted();
  if (m_shutdownLockFd < 0 && m_lidLockFd < 0) {
    // logind ignores the shutdown and sleep locks when the lid closes (its default
    // LidSwitchIgnoreInhibited=yes): only a lock on the lid switch itself holds the lid. Each is
    // a call of its own, so that where one is refused (polkit over SSH) the other still holds.
    const InhibitorRequest locks[] = {{"shutdown", kShutdownReason},
                                      {"handle-lid-switch", kLidReason}};
    const std::vector<int> fds = TakeInhibitorLocks(locks);
    m_shutdownLockFd = fds[0];
    m_lidLockFd = fds[1];
  }
  WriteDebugLog(m_shutdownLockFd >= 0
                    ? "update: shutdown lock taken"
                    : "update: no shutdown lock (no login manager answered, or it refused)");
  WriteDebugLog(m_lidLockFd >= 0
                    ? "update: lid switch lock taken"
                    : "update: no lid switch lock (no login manager answered, or it refused)");
}

void LinuxBackend::UpdateEnded() {
  Release(m_shutdownLockFd, "update: shutdown lock released");
  Release(m_lidLockFd, "update: lid switch lock released");
  if (m_stopSignals) m_stopSignals->UpdateEnded();
}

}  // namespace platform::linux_backend
