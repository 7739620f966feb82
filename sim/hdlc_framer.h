// The modem's side of the asynchronous HDLC-like framing: replies are stuffed and closed with
// the FCS-16 and a flag; requests are cut out of the incoming byte stream at the flags.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr std::uint8_t kFlag = 0x7E;
constexpr std::uint8_t kEscape = 0x7D;

// Appends `packet` framed to `out`: an optional leading flag, the stuffed packet, its stuffed
// FCS (low byte first, XOR-ed with `fcsXor` to corrupt it on purpose), one closing flag.
void AppendFrame(std::vector<std::uint8_t>& out, const std::uint8_t* packet, std::size_t length,
                 bool leadingFlag, std::uint16_t fcsXor = 0);

// Collects one frame at a time from a byte stream. Empty frames (flags back to back) are
// skipped; a frame longer than the capacity is thrown away up to its closing flag.
class Deframer {
 public:
  // Largest unstuffed frame kept: a block write (518 bytes) and its FCS, with room to spare.
  static constexpr std::size_t kCapacity = 1024;

  enum class Result { kNone, kGood, kBadFcs };

  // Feeds one byte. kGood: Packet() holds a complete packet without its FCS; kBadFcs: a frame
  // ended whose FCS did not check (or that was too long); kNone: the frame goes on.
  Result Feed(std::uint8_t byte);
  const std::uint8_t* Packet() const { return m_buffer.data(); }
  std::size_t PacketLength() const { return m_packetLength; }
  void Reset();

 private:
  std::array<std::uint8_t, kCapacity> m_buffer{};
  std::size_t m_length = 0;
  std::size_t m_packetLength = 0;
  std::uint16_t m_register = 0xFFFF;
  bool m_escaped = false;
  bool m_overflow = false;
};

}  // namespace sim
