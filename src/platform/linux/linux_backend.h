// The Linux machine behind the OS services: serial devices behind "COMn:", the monotonic
// clock, the power supplies of sysfs, threads, the login manager's sleep lock, the terminal
// bell (or the front-end's beep) and the system log.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/linux/beep.h"
#include "platform/linux/keep_awake.h"
#include "platform/linux/power_status.h"

namespace platform::linux_backend {

class LinuxBackend : public Backend {
 public:
  // `powerSupplyRoot`: where the power supplies are listed (a fake tree in tests).
  explicit LinuxBackend(std::string powerSupplyRoot = kPowerSupplyRoot);
  ~LinuxBackend() override;

  // Where beeps go from now on; null rings the terminal bell again.
  void SetBeepSink(BeepSink sink);

  std::unique_ptr<SerialPort> OpenSerial(const std::wstring& name) override;
  DWORD TickCount() override;
  void Sleep(DWORD milliseconds) override;
  bool PowerStatus(SYSTEM_POWER_STATUS_EX2& status) override;
  std::unique_ptr<KernelObject> StartThread(LPTHREAD_START_ROUTINE routine,
                                            void* parameter) override;
  void IdleTimerReset() override;
  void Beep(UINT type) override;
  void DebugLog(const char* text) override;

 private:
  std::string m_powerSupplyRoot;
  std::mutex m_beepMutex;
  BeepSink m_beepSink;
  KeepAwake m_keepAwake;
};

}  // namespace platform::linux_backend
