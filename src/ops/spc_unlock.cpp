#include "ops/spc_unlock.h"

#include "data/dm_commands.h"
#include "dm/transact_twice.h"

namespace ops {

bool UnlockSpc(CModemLink& link) {
  BYTE request[32];
  BYTE length = 0;
  CModemLink::HexToPacket(kDmSpcCmd, request, sizeof request, &length);
  BYTE reply[100];
  int replyLength = 0;
  if (!dm::TransactTwice(link, request, length, reply, sizeof reply, &replyLength, 0, 0))
    return false;
  // Two reply bytes and the two FCS bytes.
  if (replyLength < 4 || reply[0] != 0x41 || reply[1] != 0x01) {
    link.Trace("SPC Response!");
    return false;
  }
  return true;
}

}  // namespace ops
