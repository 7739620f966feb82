/*
 * Holds the DM steps that are shared. TransactTwice retries a failed transaction once, and
 * UnlockSpc sends the SPC packet through it and then checks the first two bytes of the reply.
 */
#include "ops/dm_steps.h"

#include "data/dm_commands.h"

namespace ops {

bool TransactTwice(CModemLink& link, const BYTE* pRequest, int nRequestLength, BYTE* pReply,
                   int nReplyCapacity, int* pnReplyLength, int nLeadingFlag, int nCheckEcho) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (link.DmTransact(pRequest, nRequestLength, pReply, nReplyCapacity, pnReplyLength,
                        nLeadingFlag, nCheckEcho))
      return true;
  }
  return false;
}

bool UnlockSpc(CModemLink& link) {
  BYTE request[32];
  BYTE length = 0;
  CModemLink::HexToPacket(kDmSpcCmd, request, sizeof request, &length);
  BYTE reply[100];
  int replyLength = 0;
  if (!TransactTwice(link, request, length, reply, sizeof reply, &replyLength, 0, 0)) return false;
  // Two reply bytes and the two FCS bytes.
  if (replyLength < 4 || reply[0] != 0x41 || reply[1] != 0x01) {
    // This trace covers only a reply that arrived but was too short or did not begin 41 01; a
    // failed transaction has already returned above without one.
    link.Trace("SPC Response!");
    return false;
  }
  return true;
}

}  // namespace ops
