// Hex command text: a length pair, then one pair per packet byte; bytes not given are zero.
#include "dm/framing/hex_text.h"

#include <cstring>

namespace hextext {

bool ToPacket(const char* pszText, BYTE* pPacket, int nCapacity, BYTE* pbLength) {
  const std::size_t textLength = std::strlen(pszText);
  PairToByte(pszText, pbLength);
  const int capacity = pPacket == nullptr || nCapacity < 0 ? 0 : nCapacity;
  const int cleared = *pbLength < capacity ? *pbLength : capacity;
  // No buffer (null) is cleared by no call: memset must not be given a null pointer.
  if (cleared > 0) std::memset(pPacket, 0, static_cast<std::size_t>(cleared));
  // Every later pair is stored, also beyond the length (those bytes are never sent), as long
  // as it fits the buffer. A last single character pairs with the terminating zero.
  int at = 0;
  for (std::size_t pos = 2; pos < textLength && at < capacity; pos += 2) {
    PairToByte(pszText + pos, &pPacket[at++]);
  }
  return true;
}

void PairToByte(const char* pszText, BYTE* pbValue) {
  unsigned value = 0;
  // Any character other than 0-9 and A-F (the zero at the end included) ends the pair; the
  // second character is not looked at when the first one ended it.
  for (int i = 0; i < 2; ++i) {
    const char c = pszText[i];
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
  }
  *pbValue = static_cast<BYTE>(value);
}

}  // namespace hextext
