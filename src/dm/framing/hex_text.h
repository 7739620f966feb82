// Hex command text (the built-in DM requests, the NV item list, the NV backup file's lines),
// apart from the modem link: the fuzz targets and the DM layer use it alike
// (CModemLink::HexToPacket and HexPairToByte forward here).
#pragma once

#include "platform/win_types.h"

namespace hextext {

// The packet of a hex command text; stores nothing at or past nCapacity.
bool ToPacket(const char* pszText, BYTE* pPacket, int nCapacity, BYTE* pbLength);
// The byte of one hex digit pair; a character other than 0-9 and A-F ends the pair.
void PairToByte(const char* pszText, BYTE* pbValue);

}  // namespace hextext
