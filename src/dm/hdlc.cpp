// CModemLink's framing members: the frame forms and the FCS live in the framing library.
#include "dm/framing/hdlc_framing.h"
#include "link/modem_link.h"

bool CModemLink::HdlcEncode(const BYTE* pPacket, int nLength, BYTE* pFrame, int* pnFrameLength,
                            int nLeadingFlag) {
  return framing::Encode(pPacket, nLength, pFrame, pnFrameLength, nLeadingFlag);
}

bool CModemLink::HdlcDecode(const BYTE* pReceived, int nLength, BYTE* pPacket,
                            int* pnPacketLength) {
  return framing::Decode(pReceived, nLength, pPacket, pnPacketLength);
}
