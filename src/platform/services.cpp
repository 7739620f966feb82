/*
 * Implements the Windows-style calls the loader makes by forwarding them to the installed backend.
 * Each kernel object a backend returns is released into a mutex-guarded set, and its raw pointer
 * becomes the handle. Every call that takes a handle checks that set first, so a closed or foreign
 * value yields FALSE instead of being dereferenced. CloseHandle takes the object out of the set
 * and deletes it. Current aborts if it is called before Install.
 */
#include "platform/services.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/backend.h"
#include "platform/port_device.h"

namespace platform {
namespace {

Backend* g_backend = nullptr;

// Handles handed out and not yet closed, so that a stale or foreign handle is refused
// instead of being dereferenced.
std::mutex g_handlesMutex;
// A function-local static, so the set exists on first use whatever order other files' statics are
// initialised in.
std::set<KernelObject*>& LiveHandles() {
  static std::set<KernelObject*> handles;
  return handles;
}

// Null in, null out, without taking the lock. Ownership passes from the unique_ptr to the set, and
// only CloseHandle deletes the object again.
HANDLE Register(std::unique_ptr<KernelObject> object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  KernelObject* raw = object.release();
  LiveHandles().insert(raw);
  return raw;
}

bool IsLive(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  return LiveHandles().count(static_cast<KernelObject*>(handle)) != 0;
}

// Membership is checked before the cast because dynamic_cast needs a real KernelObject. A live
// handle that is not a port, such as a thread, casts to null and is refused like a bad one.
SerialPort* AsPort(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !IsLive(handle)) return nullptr;
  return dynamic_cast<SerialPort*>(static_cast<KernelObject*>(handle));
}

}  // namespace

void Install(Backend* backend) {
  g_backend = backend;
}

Backend& Current() {
  if (g_backend == nullptr) {
    std::fputs("vkm310: no platform backend installed\n", stderr);
    std::abort();
  }
  return *g_backend;
}

}  // namespace platform

using platform::AsPort;

namespace {

// Kept per thread, so that a failed open on one thread does not overwrite the reason another
// thread is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   void* /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD /*dwFlagsAndAttributes*/, HANDLE /*hTemplateFile*/) {
  // The loader opens serial ports only: existing devices, for reading and writing.
  if (lpFileName == nullptr || dwCreationDisposition != OPEN_EXISTING ||
      (dwDesiredAccess & (GENERIC_READ | GENERIC_WRITE)) != (GENERIC_READ | GENERIC_WRITE)) {
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<platform::SerialPort> port = platform::Current().OpenSerial(lpFileName);
  // Read right after the failed OpenSerial, so the reason belongs to this open; a successful open
  // clears any older error.
  t_lastError = port == nullptr ? platform::Current().LastOpenError() : ERROR_SUCCESS;
  HANDLE handle = platform::Register(std::move(port));
  return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

std::string platform::PortDevice(int number) {
  return platform::Current().PortDevice(L"COM" + std::to_wstring(number) + L":");
}

DWORD GetLastError() {
  return t_lastError;
}

BOOL SetCommTimeouts(HANDLE hFile, const COMMTIMEOUTS* lpCommTimeouts) {
  platform::SerialPort* port = AsPort(hFile);
  return port != nullptr && lpCommTimeouts != nullptr && port->SetTimeouts(*lpCommTimeouts);
}

BOOL GetCommState(HANDLE hFile, DCB* lpDCB) {
  platform::SerialPort* port = AsPort(hFile);
  // DCBlength must equal the 28-byte size, so a caller that left it unset fails instead of having
  // the record filled.
  if (port == nullptr || lpDCB == nullptr || lpDCB->DCBlength != sizeof(DCB)) return FALSE;
  return port->GetState(*lpDCB);
}

BOOL SetCommState(HANDLE hFile, const DCB* lpDCB) {
  platform::SerialPort* port = AsPort(hFile);
  if (port == nullptr || lpDCB == nullptr || lpDCB->DCBlength != sizeof(DCB)) return FALSE;
  return port->SetState(*lpDCB);
}

BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) {
  platform::SerialPort* port = AsPort(hFile);
  return port != nullptr && port->Purge(dwFlags);
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* /*lpOverlapped*/) {
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  platform::SerialPort* port = AsPort(hFile);
  if (port == nullptr || lpNumberOfBytesRead == nullptr) return FALSE;
  // A zero-length read succeeds even with a null buffer, because the buffer is only checked after
  // this.
  if (nNumberOfBytesToRead == 0) return TRUE;
  if (lpBuffer == nullptr) return FALSE;
  return port->Read(static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead, *lpNumberOfBytesRead);
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* /*lpOverlapped*/) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  platform::SerialPort* port = AsPort(hFile);
  if (port == nullptr || lpNumberOfBytesWritten == nullptr) return FALSE;
  if (nNumberOfBytesToWrite == 0) return TRUE;
  if (lpBuffer == nullptr) return FALSE;
  return port->Write(static_cast<const BYTE*>(lpBuffer), nNumberOfBytesToWrite,
                     *lpNumberOfBytesWritten);
}

BOOL CloseHandle(HANDLE hObject) {
  if (hObject == nullptr || hObject == INVALID_HANDLE_VALUE) return FALSE;
  platform::KernelObject* object = static_cast<platform::KernelObject*>(hObject);
  {
    std::lock_guard<std::mutex> lock(platform::g_handlesMutex);
    // erase returns 0 for a handle that was never handed out or is already closed, so a second
    // close fails instead of deleting twice.
    if (platform::LiveHandles().erase(object) == 0) return FALSE;
  }
  // Deleted outside the lock, so a destructor that calls back into these services does not block
  // on the mutex.
  delete object;
  return TRUE;
}

DWORD GetTickCount() {
  return platform::Current().TickCount();
}

void Sleep(DWORD dwMilliseconds) {
  platform::Current().Sleep(dwMilliseconds);
}

DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* pSystemPowerStatusEx2, DWORD dwLen,
                              BOOL /*fUpdate*/) {
  if (pSystemPowerStatusEx2 == nullptr || dwLen < sizeof(SYSTEM_POWER_STATUS_EX2)) return 0;
  SYSTEM_POWER_STATUS_EX2 status{};
  // Stays unknown unless the backend fills it in; the caller's record is written only when the
  // backend succeeds.
  status.ACLineStatus = AC_LINE_UNKNOWN;
  if (!platform::Current().PowerStatus(status)) return 0;
  *pSystemPowerStatusEx2 = status;
  return sizeof(SYSTEM_POWER_STATUS_EX2);
}

HANDLE CreateThread(void* /*lpThreadAttributes*/, DWORD /*dwStackSize*/,
                    LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter,
                    DWORD /*dwCreationFlags*/, DWORD* lpThreadId) {
  if (lpThreadId != nullptr) *lpThreadId = 0;
  if (lpStartAddress == nullptr) return nullptr;
  return platform::Register(platform::Current().StartThread(lpStartAddress, lpParameter));
}

void SystemIdleTimerReset() {
  platform::Current().IdleTimerReset();
}

BOOL MessageBeep(UINT uType) {
  platform::Current().Beep(uType);
  return TRUE;
}
