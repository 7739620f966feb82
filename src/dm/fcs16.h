// The 16-bit frame check sequence of asynchronous HDLC-like framing (CRC-16/X.25): reflected
// polynomial 0x8408, preset 0xFFFF, ones' complement sent low byte first.
#pragma once

#include <array>
#include <cstdint>

namespace fcs16 {

constexpr std::uint16_t kPreset = 0xFFFF;
// What the register holds after an intact packet followed by its two FCS bytes.
constexpr std::uint16_t kGoodResidue = 0xF0B8;

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned reg = i;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0x8408 : reg >> 1;
    table[i] = static_cast<std::uint16_t>(reg);
  }
  return table;
}

}  // namespace fcs16

inline constexpr std::array<std::uint16_t, 256> kFcs16Table = fcs16::MakeTable();

namespace fcs16 {

constexpr std::uint16_t Update(std::uint16_t reg, std::uint8_t byte) {
  return static_cast<std::uint16_t>(kFcs16Table[(reg ^ byte) & 0xFF] ^ (reg >> 8));
}

// The FCS to send after `length` packet bytes.
constexpr std::uint16_t Compute(const std::uint8_t* data, std::size_t length) {
  std::uint16_t reg = kPreset;
  for (std::size_t i = 0; i < length; ++i) reg = Update(reg, data[i]);
  return static_cast<std::uint16_t>(~reg);
}

}  // namespace fcs16

static_assert(kFcs16Table[1] == 0x1189 && kFcs16Table[255] == 0x0F78);
