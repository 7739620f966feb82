// Modem discovery: the first of COM1 to COM9 (or the one port asked for) that answers the probe
// with two bytes or more.
#include <cwchar>

#include "link/modem_link.h"
#include "platform/framework/progress_ctrl.h"
#include "platform/services.h"

BOOL CModemLink::ProbePort(int nPort) {
  wchar_t name[12];
  std::swprintf(name, sizeof name / sizeof name[0], L"COM%d:", nPort);
  if (!OpenPort(name)) {
    ClosePort();
    return FALSE;
  }
  PurgeComm(g_hComm, kPurgeAll);
  if (!SendText("ATE0V0\r\n")) {
    ClosePort();
    return FALSE;
  }
  // What the answer says is never looked at.
  BYTE answer[100];
  int length = 0;
  if (!ReadResponse(answer, sizeof answer, &length, kReplyTimeoutMs, kReadAnyData)) {
    ClosePort();
    return FALSE;
  }
  m_nPortNumber = nPort;
  return TRUE;
}

BOOL CModemLink::FindModem() {
  if (m_nProbePort != 0) {
    // One port asked for: the bar shows the whole search at once.
    g_ctlProgress.SetPos(100);
    return ProbePort(m_nProbePort);
  }
  for (int port = 1; port <= 9; ++port) {
    g_ctlProgress.SetPos(port * 100 / 9);
    if (ProbePort(port)) return TRUE;
  }
  return FALSE;
}
