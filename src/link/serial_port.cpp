// The one serial port: open, line settings, close, write, polled read, and the trace sink.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "link/modem_link.h"
#include "platform/backend.h"
#include "platform/services.h"

HANDLE g_hComm = INVALID_HANDLE_VALUE;

CModemLink::CModemLink() {
  g_hComm = INVALID_HANDLE_VALUE;
}

CModemLink::~CModemLink() {
  ClosePort();
  if (m_nOwnBackup >= 0) close(m_nOwnBackup);
}

BOOL CModemLink::OpenPort(LPCWSTR pszPortName) {
  // A port still open would be lost (and stay locked) by overwriting the handle.
  ClosePort();
  g_hComm =
      CreateFileW(pszPortName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (g_hComm == INVALID_HANDLE_VALUE) {
    Trace("Opening Comms Port.");
    return FALSE;
  }
  // Reads return at once with what has arrived; a write of n bytes takes at most 1000 + 10n ms.
  COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 10, 1000};
  if (!SetCommTimeouts(g_hComm, &timeouts)) {
    Trace("Setting comm. timeouts.");
    ClosePort();
    return FALSE;
  }
  if (!SetPortSpeed(115200)) return FALSE;
  return TRUE;
}

BOOL CModemLink::SetPortSpeed(DWORD dwBaudRate) {
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof(DCB);
  if (!GetCommState(g_hComm, &dcb)) {
    Trace("Getting Comms. State.");
    ClosePort();
    return FALSE;
  }
  dcb.BaudRate = dwBaudRate;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  if (!SetCommState(g_hComm, &dcb)) {
    Trace("Setting Comms. State.");
    ClosePort();
    return FALSE;
  }
  return TRUE;
}

void CModemLink::ClosePort() {
  if (g_hComm != INVALID_HANDLE_VALUE) {
    CloseHandle(g_hComm);
    g_hComm = INVALID_HANDLE_VALUE;
  }
}

BOOL CModemLink::SendText(const char* pszText) {
  const DWORD length = static_cast<DWORD>(std::strlen(pszText));
  DWORD written = 0;
  // A write cut short by the write time-out still counts: only the call's result is judged.
  if (WriteFile(g_hComm, pszText, length, &written, nullptr)) return TRUE;
  char text[100];
  std::snprintf(text, sizeof text, "SendData=%X(%c)", static_cast<unsigned>(pszText[0]),
                pszText[0]);
  Trace(text);
  return FALSE;
}

BOOL CModemLink::ReadResponse(BYTE* pBuffer, int nCapacity, int* pnLength, DWORD dwTimeout,
                              int nMode) {
  const DWORD start = GetTickCount();
  int total = 0;
  BYTE chunk[kMaxReadChunk];
  for (;;) {
    // Unsigned difference: a wrap of the tick count does no harm.
    if (static_cast<DWORD>(GetTickCount() - start) >= dwTimeout) return FALSE;
    DWORD got = 0;
    if (!ReadFile(g_hComm, chunk, kMaxReadChunk, &got, nullptr)) return FALSE;
    // Nothing, or a single byte (line noise), is not a reply.
    if (got < 2) continue;
    if (nCapacity - total < static_cast<int>(got)) {
      Trace("Reply too long for its buffer.");
      return FALSE;
    }
    std::memcpy(pBuffer + total, chunk, got);
    total += static_cast<int>(got);
    *pnLength = total;
    // Only the last byte of this read decides whether the reply is complete.
    const BYTE last = chunk[got - 1];
    if (nMode == kReadUntilFlag) {
      if (last == 0x7E) return TRUE;
    } else if (nMode == kReadUntilCr) {
      if (last == '\r') return TRUE;
    } else {
      return TRUE;
    }
  }
}

void CModemLink::Trace(const char* pszText) {
  platform::Current().DebugLog(pszText);
}
