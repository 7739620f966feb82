#include "ops/spc_unlock.h"

#include "data/dm_commands.h"
#include "dm/transact_twice.h"

namespace ops {

bool UnlockSpc(CModemLink& link) {
  BYTE reply[100];
  int replyLength = 0;
  if (!dm::SendFixedRequest(link, kDmSpcCmd, kAnyReply, reply, sizeof reply, &replyLength))
    return false;
  // Two reply bytes and the two FCS bytes.
  if (replyLength < 4 || reply[0] != 0x41 || reply[1] != 0x01) {
    link.Trace("SPC Response!");
    return false;
  }
  return true;
}

}  // namespace ops
