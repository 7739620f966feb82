/*
 * Sends the fixed DM reset command and reports whether the exchange expecting an echoed reply
 * succeeded; the reply bytes are discarded.
 */
#include "ops/modem_reset.h"

#include "data/dm_commands.h"
#include "dm/transact_twice.h"

namespace ops {

bool ResetModem(CModemLink& link) {
  BYTE reply[100];
  int replyLength = 0;
  return dm::SendFixedRequest(link, kDmResetCmd, kEchoedReply, reply, sizeof reply, &replyLength);
}

}  // namespace ops
