/*
 * Wraps DmTransact in a two-attempt retry, and sends built-in hex request texts through it in the
 * DM trailing-flag form.
 */
#include "dm/transact_twice.h"

namespace dm {

bool TransactTwice(CModemLink& link, const BYTE* pRequest, int nRequestLength, BYTE* pReply,
                   int nReplyCapacity, int* pnReplyLength, int nLeadingFlag, int nCheckEcho) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (link.DmTransact(pRequest, nRequestLength, pReply, nReplyCapacity, pnReplyLength,
                        nLeadingFlag, nCheckEcho))
      return true;
  }
  return false;
}

bool SendFixedRequest(CModemLink& link, const char* pszHexText, int nCheckEcho, BYTE* pReply,
                      int nReplyCapacity, int* pnReplyLength) {
  BYTE request[32];
  BYTE length = 0;
  // The text's first pair gives the length; bytes it names but the text does not give are cleared
  // to zero.
  CModemLink::HexToPacket(pszHexText, request, sizeof request, &length);
  return TransactTwice(link, request, length, pReply, nReplyCapacity, pnReplyLength,
                       kTrailingFlagForm, nCheckEcho);
}

}  // namespace dm
