// Feeds arbitrary bytes to the virtual modem's request parser at the AT, DM and downloader line
// speeds and at another framing, in chunks, and takes what it sends after each chunk. Nothing may
// touch memory outside the modem's buffers, and what it sends goes out at a speed it uses.
//
// Input: a list of chunks, each a header byte (bits 0-1: the line speed; bits 2-7: the length,
// 1 to 64) and that many bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "sim/modem.h"

namespace {

constexpr std::uint32_t kSpeeds[4] = {sim::Modem::kAtBaud, sim::Modem::kDmBaud,
                                      sim::Modem::kDownloaderBaud, 0};
constexpr std::uint64_t kChunkGapUs = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return 0;
  sim::Modem modem;
  std::uint64_t nowUs = 0;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t header = data[at++];
    const std::uint32_t baud = kSpeeds[header & 3];
    const std::size_t length = std::min<std::size_t>(1 + (header >> 2), size - at);
    nowUs += kChunkGapUs;
    modem.Advance(nowUs);
    modem.Receive(nowUs, data + at, length, baud);
    at += length;
    for (const sim::Emission& e : modem.TakeOutput()) {
      if (e.baud != sim::Modem::kAtBaud && e.baud != sim::Modem::kDmBaud) std::abort();
    }
  }
  return 0;
}
