// The framing of DM and boot downloader packets on the line, apart from the modem link: the
// fuzz targets and the DM layer use it alike (CModemLink::HdlcEncode and HdlcDecode forward here).
#pragma once

#include "platform/win_types.h"

namespace framing {

// Frames nLength bytes of pPacket with their FCS; pFrame must hold 2 * (nLength + 2) + 2 bytes.
// nLeadingFlag 0: the DM form (the frame ends with two flags); otherwise the downloader's (a
// flag before and one after).
bool Encode(const BYTE* pPacket, int nLength, BYTE* pFrame, int* pnFrameLength, int nLeadingFlag);
// Takes the packet out of a frame as received (leading flags skipped, ended by a flag or by the
// bytes received), its two FCS bytes kept at its end; pPacket must hold nLength bytes. True when
// the FCS is good.
bool Decode(const BYTE* pReceived, int nLength, BYTE* pPacket, int* pnPacketLength);

}  // namespace framing
