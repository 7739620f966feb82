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

}  // namespace dm
