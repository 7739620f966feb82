// CModemLink's hex command text members: the conversion lives in the framing library.
#include "dm/framing/hex_text.h"
#include "link/modem_link.h"

bool CModemLink::HexToPacket(const char* pszText, BYTE* pPacket, int nCapacity, BYTE* pbLength) {
  return hextext::ToPacket(pszText, pPacket, nCapacity, pbLength);
}

void CModemLink::HexPairToByte(const char* pszText, BYTE* pbValue) {
  hextext::PairToByte(pszText, pbValue);
}
