// The Linux machine behind the OS services: serial devices behind "COMn:", the monotonic
// clock, the power supplies of sysfs, threads, the login manager's sleep lock, the terminal
// bell (or the front-end's beep) and the system log. While an update runs: the login manager's
// shutdown and lid switch locks and, where the program asks for it, the stop signals held back.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/linux/beep.h"
#include "platform/linux/keep_awake.h"
#include "platform/linux/power_status.h"
#include "platform/linux/stop_signals.h"

namespace platform::linux_backend {

class LinuxBackend : public Backend {
 public:
  // `powerSupplyRoot`: where the power supplies are listed (a fake tree in tests).
  explicit LinuxBackend(std::string powerSupplyRoot = kPowerSupplyRoot);
  ~LinuxBackend() override;

  // Where beeps go from now on; null rings the terminal bell again.
  void SetBeepSink(BeepSink sink);

  // From now on SIGTERM, SIGINT, SIGHUP and SIGQUIT are caught and held back while an update
  // runs (stop_signals.h), their notes also going to the system log. False when another
  // object catches them already. Call it once, on the thread that runs the dialogs.
  bool CatchStopSignals();
  // The front-end of the stop signals from now on (null: none); false when they are not caught.
  bool SetStopSignalFrontEnd(StopSignalFrontEnd* frontEnd);
  // The program's exit status once its dialogs have closed: `status`, or the process ends by
  // the signal that waited for an update that failed (StopSignals::ExitStatus).
  int ExitStatus(int status);
  // What a shell will see of ExitStatus(status): `status`, or 128 + n when the process is to
  // end by signal n (for a program's report, written before the process ends).
  int ShellStatus(int status) const;
  // True while the login manager's shutdown lock is held.
  bool HoldingShutdownLock() const { return m_shutdownLockFd >= 0; }
  // True while its lid switch lock is held (a closed lid does not suspend the machine).
  bool HoldingLidLock() const { return m_lidLockFd >= 0; }

  std::unique_ptr<SerialPort> OpenSerial(const std::wstring& name) override;
  DWORD LastOpenError() override;
  std::string PortDevice(const std::wstring& name) override;
  DWORD TickCount() override;
  void Sleep(DWORD milliseconds) override;
  bool PowerStatus(SYSTEM_POWER_STATUS_EX2& status) override;
  std::unique_ptr<KernelObject> StartThread(LPTHREAD_START_ROUTINE routine,
                                            void* parameter) override;
  void IdleTimerReset() override;
  void Beep(UINT type) override;
  void DebugLog(const char* text) override;
  // The shutdown and lid switch locks are asked for (5 s at most for both; each may be refused
  // on its own, and the update runs without it) and the stop signals are held back until the
  // update has ended.
  void UpdateStarted() override;
  void UpdateEnded() override;

 private:
  std::string m_powerSupplyRoot;
  std::mutex m_beepMutex;
  BeepSink m_beepSink;
  KeepAwake m_keepAwake;
  std::unique_ptr<StopSignals> m_stopSignals;
  int m_shutdownLockFd = -1;  // the shutdown lock lasts while this descriptor is open
  int m_lidLockFd = -1;       // the lid switch lock, likewise
};

}  // namespace platform::linux_backend
