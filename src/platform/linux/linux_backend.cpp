#include "platform/linux/linux_backend.h"

#include "platform/linux/monotonic_time.h"
#include "platform/linux/port_names.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/system_log.h"
#include "platform/linux/thread.h"

namespace platform::linux_backend {

LinuxBackend::LinuxBackend(std::string powerSupplyRoot)
    : m_powerSupplyRoot(std::move(powerSupplyRoot)) {}

LinuxBackend::~LinuxBackend() = default;

void LinuxBackend::SetBeepSink(BeepSink sink) {
  std::lock_guard<std::mutex> lock(m_beepMutex);
  m_beepSink = std::move(sink);
}

std::unique_ptr<SerialPort> LinuxBackend::OpenSerial(const std::wstring& name) {
  const std::string path = ResolvePortName(name);
  if (path.empty()) return nullptr;
  return LinuxSerialPort::Open(path);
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

}  // namespace platform::linux_backend
