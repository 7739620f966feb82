// The test backend: virtual time, in-process devices behind "COMn:", every service able to fail
// on demand, and a record of what the loader asked of the machine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/test/virtual_clock.h"
#include "platform/test/virtual_device.h"

namespace platform::test {

enum class Fault {
  Open,         // CreateFileW finds no device
  SetTimeouts,  // SetCommTimeouts refused
  GetState,     // GetCommState fails
  SetState,     // SetCommState refused
  Write,        // WriteFile fails
  ShortWrite,   // WriteFile succeeds but writes only half the bytes
  Read,         // ReadFile fails
  Power,        // the power status cannot be read
  Thread,       // a thread cannot be created
};

class TestBackend : public Backend {
 public:
  static constexpr int kAlways = -1;

  TestBackend();
  ~TestBackend() override;

  VirtualClock& Clock() { return m_clock; }

  // Puts `device` behind "COM<number>:". The line persists across opens of the port.
  void Attach(int number, std::shared_ptr<VirtualDevice> device);
  void Detach(int number);
  DeviceLine* Line(int number);

  // The next `times` calls of the service fail (kAlways: every call until cleared).
  void FailNext(Fault fault, int times = 1);
  void ClearFaults() { m_faults.clear(); }

  // The AC line status that the power query reports.
  void SetAcLine(BYTE status) { m_acLine = status; }

  // What the loader did.
  std::vector<std::wstring> opens;  // every name CreateFileW was asked for
  int purges = 0;
  std::vector<DWORD> sleeps;
  std::vector<UINT> beeps;
  std::vector<std::string> traces;
  int idleResets = 0;
  // Each start and end of an update (platform::UpdateGuard), in order, with the virtual time.
  struct UpdateMark {
    bool started = false;  // true: UpdateStarted, false: UpdateEnded
    DWORD tick = 0;        // the tick count then
    std::uint64_t atUs = 0;
  };
  std::vector<UpdateMark> updateMarks;
  std::vector<LPTHREAD_START_ROUTINE> threads;  // recorded, never run
  int openPorts = 0;                            // ports open now

  // Backend
  std::unique_ptr<SerialPort> OpenSerial(const std::wstring& name) override;
  DWORD LastOpenError() override { return m_openError; }
  // "virtual:COMn" for a port with a device attached.
  std::string PortDevice(const std::wstring& name) override;
  DWORD TickCount() override { return m_clock.TickCount(); }
  void Sleep(DWORD milliseconds) override;
  bool PowerStatus(SYSTEM_POWER_STATUS_EX2& status) override;
  std::unique_ptr<KernelObject> StartThread(LPTHREAD_START_ROUTINE routine,
                                            void* parameter) override;
  void IdleTimerReset() override { ++idleResets; }
  void Beep(UINT type) override { beeps.push_back(type); }
  void DebugLog(const char* text) override { traces.emplace_back(text); }
  void UpdateStarted() override { MarkUpdate(true); }
  void UpdateEnded() override { MarkUpdate(false); }

  // Used by the ports.
  bool Failing(Fault fault);

 private:
  DWORD m_openError = ERROR_FILE_NOT_FOUND;
  struct Slot {
    std::shared_ptr<VirtualDevice> device;
    std::unique_ptr<DeviceLine> line;
    bool open = false;
  };
  friend class TestSerialPort;
  void MarkUpdate(bool started) {
    updateMarks.push_back({started, m_clock.TickCount(), m_clock.NowUs()});
  }

  VirtualClock m_clock;
  std::map<int, Slot> m_slots;
  std::map<Fault, int> m_faults;
  BYTE m_acLine = AC_LINE_ONLINE;
};

// Installs a fresh test backend for the life of the object (a test fixture member).
class ScopedTestBackend {
 public:
  ScopedTestBackend() { Install(&backend); }
  ~ScopedTestBackend() { Install(nullptr); }
  TestBackend backend;
};

}  // namespace platform::test
