/*
 * Builds outgoing frames and cuts incoming ones out of the byte stream, using fcs16. AppendFrame
 * computes the FCS over the raw packet, then stuffs the packet and FCS. The Deframer unstuffs each
 * byte and runs the FCS register over every kept byte, including the received FCS, so a sound
 * frame ends at the good residue. Reset restores the preset between frames.
 */
#include "sim/hdlc_framer.h"

#include "dm/fcs16.h"

namespace sim {
namespace {

inline void PutStuffed(std::vector<std::uint8_t>& out, std::uint8_t byte) {
  if (byte == kFlag || byte == kEscape) {
    out.push_back(kEscape);
    // Both special bytes are escaped with bit 5 flipped: 0x7E goes out as 7D 5E and 0x7D as 7D 5D.
    out.push_back(static_cast<std::uint8_t>(byte ^ 0x20));
  } else {
    out.push_back(byte);
  }
}

}  // namespace

void AppendFrame(std::vector<std::uint8_t>& out, const std::uint8_t* packet, std::size_t length,
                 bool leadingFlag, std::uint16_t fcsXor) {
  if (leadingFlag) out.push_back(kFlag);
  const std::uint16_t fcs = fcs16::Compute(packet, length) ^ fcsXor;
  for (std::size_t i = 0; i < length; ++i) PutStuffed(out, packet[i]);
  PutStuffed(out, static_cast<std::uint8_t>(fcs & 0xFF));
  PutStuffed(out, static_cast<std::uint8_t>(fcs >> 8));
  out.push_back(kFlag);
}

void Deframer::Reset() {
  m_length = 0;
  m_register = fcs16::kPreset;
  m_escaped = false;
  m_overflow = false;
}

Deframer::Result Deframer::Feed(std::uint8_t byte) {
  if (byte == kFlag) {
    // A flag with nothing before it, such as back-to-back flags, gives kNone. A frame of fewer
    // than 2 bytes has no room for an FCS and counts as bad.
    const bool empty = m_length == 0 && !m_overflow;
    const bool good = !m_overflow && m_length >= 2 && m_register == fcs16::kGoodResidue;
    // The two FCS bytes stay in the buffer but are excluded from the length. The packet is only
    // valid until the next Feed overwrites the buffer.
    m_packetLength = good ? m_length - 2 : 0;
    Reset();
    if (empty) return Result::kNone;
    return good ? Result::kGood : Result::kBadFcs;
  }
  if (m_escaped) {
    m_escaped = false;
    byte ^= 0x20;
  } else if (byte == kEscape) {
    m_escaped = true;
    return Result::kNone;
  }
  // Once the capacity is reached, the rest of the frame is dropped until the flag, which then
  // reports kBadFcs.
  if (m_length == kCapacity) {
    m_overflow = true;
    return Result::kNone;
  }
  m_buffer[m_length++] = byte;
  m_register = fcs16::Update(m_register, byte);
  return Result::kNone;
}

}  // namespace sim
