// Switching the port between the modem's AT state (115200 baud) and its DM protocol (38400
// baud), and taking the modem offline.
#include "data/dm_commands.h"
#include "dm/dm_buffers.h"
#include "dm/transact_twice.h"
#include "link/modem_link.h"
#include "platform/services.h"

namespace {

constexpr DWORD kDmBaud = 38400;
constexpr DWORD kAtBaud = 115200;
constexpr DWORD kBeforeSpeedChangeMs = 500;
constexpr DWORD kSettleMs = 2000;

}  // namespace

bool CModemLink::SetLinkMode(int nMode) {
  // The modem's answer does not matter: a modem that did not switch fails the next DM request.
  if (nMode == kLinkDm) SendAtCommand("AT$QCDMG\r\n", nullptr, 0, '0');
  Sleep(kBeforeSpeedChangeMs);
  PurgeComm(g_hComm, kPurgeAll);
  // A refused setting has closed the port.
  if (!SetPortSpeed(nMode == kLinkDm ? kDmBaud : kAtBaud)) return false;
  Sleep(kSettleMs);
  return true;
}

bool CModemLink::GoOffline() {
  BYTE reply[kDmReceiveCapacity];
  int replyLength = 0;
  if (!dm::SendFixedRequest(*this, kDmOfflineCmd, kEchoedReply, reply, sizeof reply, &replyLength))
    return false;
  Sleep(kSettleMs);
  return true;
}
