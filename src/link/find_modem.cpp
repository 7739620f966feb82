// Modem discovery: the first of COM1 to COM9 that answers the probe with two bytes or more.
#include <cwchar>

#include "link/modem_link.h"
#include "platform/framework/progress_ctrl.h"
#include "platform/services.h"

BOOL CModemLink::FindModem() {
  for (int port = 1; port <= 9; ++port) {
    g_ctlProgress.SetPos(port * 100 / 9);
    wchar_t name[12];
    std::swprintf(name, sizeof name / sizeof name[0], L"COM%d:", port);
    if (!OpenPort(name)) {
      ClosePort();
      continue;
    }
    PurgeComm(g_hComm, kPurgeAll);
    if (!SendText("ATE0V0\r\n")) {
      ClosePort();
      continue;
    }
    // What the answer says is never looked at.
    BYTE answer[100];
    int length = 0;
    if (ReadResponse(answer, sizeof answer, &length, kReplyTimeoutMs, kReadAnyData)) return TRUE;
    ClosePort();
  }
  return FALSE;
}
