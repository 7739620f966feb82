#include "ops/modem_reset.h"

#include "data/dm_commands.h"
#include "dm/transact_twice.h"

namespace ops {

bool ResetModem(CModemLink& link) {
  BYTE request[32];
  BYTE length = 0;
  CModemLink::HexToPacket(kDmResetCmd, request, sizeof request, &length);
  BYTE reply[100];
  int replyLength = 0;
  return dm::TransactTwice(link, request, length, reply, sizeof reply, &replyLength, 0, 1);
}

}  // namespace ops
