// Feeds arbitrary text to the hex command text conversion with a small buffer: nothing may be
// stored at or past its capacity (the sanitizers see a write past the heap block).
#include <cstdint>
#include <string>
#include <vector>

#include "dm/framing/hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int capacity = data[0] % 140;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<BYTE> packet(static_cast<std::size_t>(capacity));
  BYTE length = 0;
  hextext::ToPacket(text.c_str(), packet.data(), capacity, &length);
  return 0;
}
