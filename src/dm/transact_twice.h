// The retry convention of DM requests: a second, identical transaction follows a failed first
// one, and the step fails only when both fail.
#pragma once

#include "link/modem_link.h"

namespace dm {

bool TransactTwice(CModemLink& link, const BYTE* pRequest, int nRequestLength, BYTE* pReply,
                   int nReplyCapacity, int* pnReplyLength, int nLeadingFlag, int nCheckEcho);

// One of the built-in DM requests (its hex command text, at most 32 bytes), in the trailing-flag
// form of DM requests and by the same convention; the reply, with its FCS bytes, in pReply.
bool SendFixedRequest(CModemLink& link, const char* pszHexText, int nCheckEcho, BYTE* pReply,
                      int nReplyCapacity, int* pnReplyLength);

}  // namespace dm
