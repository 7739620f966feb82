// Asynchronous HDLC-like framing: byte stuffing of the flag and escape bytes, the FCS-16, and
// two frame forms (two trailing flags for DM requests, a leading and a trailing flag for the
// boot downloader).
#include "dm/framing/hdlc_framing.h"

#include <cstdint>

#include "dm/fcs16.h"

namespace framing {
namespace {

constexpr BYTE kFlag = 0x7E;
constexpr BYTE kEscape = 0x7D;
constexpr BYTE kEscapeXor = 0x20;

inline void PutStuffed(BYTE* frame, int& at, BYTE byte) {
  if (byte == kFlag || byte == kEscape) {
    frame[at++] = kEscape;
    frame[at++] = static_cast<BYTE>(byte ^ kEscapeXor);
  } else {
    frame[at++] = byte;
  }
}

}  // namespace

bool Encode(const BYTE* pPacket, int nLength, BYTE* pFrame, int* pnFrameLength, int nLeadingFlag) {
  int at = 0;
  if (nLeadingFlag != 0) pFrame[at++] = kFlag;
  std::uint16_t reg = fcs16::kPreset;
  for (int i = 0; i < nLength; ++i) {
    reg = fcs16::Update(reg, pPacket[i]);
    PutStuffed(pFrame, at, pPacket[i]);
  }
  const std::uint16_t fcs = static_cast<std::uint16_t>(~reg);
  PutStuffed(pFrame, at, static_cast<BYTE>(fcs & 0xFF));
  PutStuffed(pFrame, at, static_cast<BYTE>(fcs >> 8));
  pFrame[at++] = kFlag;
  if (nLeadingFlag == 0) pFrame[at++] = kFlag;
  *pnFrameLength = at;
  return true;
}

bool Decode(const BYTE* pReceived, int nLength, BYTE* pPacket, int* pnPacketLength) {
  int i = 0;
  while (i < nLength && pReceived[i] == kFlag) ++i;
  std::uint16_t reg = fcs16::kPreset;
  int stored = 0;
  bool escaped = false;
  for (; i < nLength; ++i) {
    BYTE byte = pReceived[i];
    if (byte == kFlag) break;  // ends the frame, even right after an escape
    if (escaped) {
      escaped = false;
      byte ^= kEscapeXor;
    } else if (byte == kEscape) {
      escaped = true;
      continue;
    }
    pPacket[stored++] = byte;
    reg = fcs16::Update(reg, byte);
  }
  *pnPacketLength = stored;
  return reg == fcs16::kGoodResidue;
}

}  // namespace framing
