// The retry convention of DM requests: a second, identical transaction follows a failed first
// one, and the step fails only when both fail.
#pragma once

#include "link/modem_link.h"

namespace dm {

bool TransactTwice(CModemLink& link, const BYTE* pRequest, int nRequestLength, BYTE* pReply,
                   int nReplyCapacity, int* pnReplyLength, int nLeadingFlag, int nCheckEcho);

}  // namespace dm
