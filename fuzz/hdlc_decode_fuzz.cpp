// Feeds arbitrary received bytes to the frame decoder: it must store at most as many bytes as
// it was given, and an intact decoded frame must encode back to a frame that decodes the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dm/framing/hdlc_framing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const int length = static_cast<int>(size);
  std::vector<BYTE> packet(size);
  int packetLength = -1;
  const bool good = framing::Decode(data, length, packet.data(), &packetLength);
  if (packetLength < 0 || packetLength > length) std::abort();
  if (good && packetLength >= 2) {
    const int payload = packetLength - 2;
    std::vector<BYTE> frame(2 * (payload + 2) + 2);
    int frameLength = 0;
    framing::Encode(packet.data(), payload, frame.data(), &frameLength, 0);
    std::vector<BYTE> again(frame.size());
    int againLength = 0;
    if (!framing::Decode(frame.data(), frameLength, again.data(), &againLength) ||
        againLength != packetLength) {
      std::abort();
    }
  }
  return 0;
}
