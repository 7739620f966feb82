// The steps the NV operations and the download share.
#pragma once

#include "link/modem_link.h"

namespace ops {

// A DM transaction made at most twice: a second, identical call follows a failed first one.
bool TransactTwice(CModemLink& link, const BYTE* pRequest, int nRequestLength, BYTE* pReply,
                   int nReplyCapacity, int* pnReplyLength, int nLeadingFlag, int nCheckEcho);

// Unlocks NV access with the service programming code. The reply must begin 41 01.
bool UnlockSpc(CModemLink& link);

}  // namespace ops
