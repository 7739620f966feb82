// The machine behind the OS services. One backend is installed at start-up: the Linux machine
// in the programs, the test backend (virtual time, in-process devices) in the tests.
#pragma once

#include <memory>
#include <string>

#include "platform/win_types.h"

namespace platform {

// Anything a HANDLE can stand for. CloseHandle destroys it.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// An open serial port, as the services see it.
class SerialPort : public KernelObject {
 public:
  virtual bool SetTimeouts(const COMMTIMEOUTS& timeouts) = 0;
  virtual bool GetState(DCB& dcb) = 0;
  virtual bool SetState(const DCB& dcb) = 0;
  virtual bool Purge(DWORD flags) = 0;
  // Returns what has already arrived, up to `capacity` bytes; false when the port has failed.
  virtual bool Read(BYTE* buffer, DWORD capacity, DWORD& got) = 0;
  // Writes within the write time-out; `written` may fall short of `length`.
  virtual bool Write(const BYTE* data, DWORD length, DWORD& written) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // `name` is the port name as the loader forms it, "COMn:". Null when there is no such port
  // or it cannot be opened.
  virtual std::unique_ptr<SerialPort> OpenSerial(const std::wstring& name) = 0;
  // Why the last OpenSerial of the calling thread returned null: ERROR_FILE_NOT_FOUND,
  // ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION.
  virtual DWORD LastOpenError() { return ERROR_FILE_NOT_FOUND; }
  // The device that `name` opens, as a backup's record names it; empty when there is none.
  virtual std::string PortDevice(const std::wstring& /*name*/) { return ""; }

  virtual DWORD TickCount() = 0;
  virtual void Sleep(DWORD milliseconds) = 0;

  // False when the power status cannot be read.
  virtual bool PowerStatus(SYSTEM_POWER_STATUS_EX2& status) = 0;
  // Starts `routine(parameter)` on a thread of its own; null on failure.
  virtual std::unique_ptr<KernelObject> StartThread(LPTHREAD_START_ROUTINE routine,
                                                    void* parameter) = 0;
  virtual void IdleTimerReset() = 0;
  virtual void Beep(UINT type) = 0;
  // A diagnostic text; no result may depend on where it goes.
  virtual void DebugLog(const char* text) = 0;

  // An update of the modem's flash begins or ends (platform::UpdateGuard). While one runs,
  // nothing but a killed process may end the program: a machine defers its termination
  // signals and holds off a shutdown until the update has ended.
  virtual void UpdateStarted() {}
  virtual void UpdateEnded() {}
};

// Installs the backend the services forward to; the caller keeps it alive while installed.
void Install(Backend* backend);
// The installed backend. Calling a service before one is installed is a programming error.
Backend& Current();

}  // namespace platform
