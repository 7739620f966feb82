// Generation and version readout of the test firmware image.
#include "firmware_image/firmware_image.h"

#include <algorithm>
#include <cstring>

namespace fwimage {
namespace {

constexpr std::size_t kPrefixLength = sizeof(kMarkerPrefix) - 1;

// splitmix64: small, fast, and the same sequence on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// The fixed seed, mixed with the version text (FNV-1a) so that two versions differ.
std::uint64_t SeedFor(const std::string& version) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : version) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h ^ 0x564B4D3331304657ull;
}

bool AllErased(const std::uint8_t* p, std::size_t n) {
  return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0xFF; });
}

}  // namespace

std::vector<std::size_t> ErasedBlockIndices(std::size_t size) {
  // Block 0 holds the marker and is never erased; the others are spread evenly over the rest.
  const std::size_t full = size / kBlockSize;
  std::vector<std::size_t> indices;
  if (full < 3) return indices;
  const std::size_t count = std::min(kErasedBlocks, (full - 1) / 2);
  for (std::size_t j = 0; j < count; ++j) {
    indices.push_back(1 + ((2 * j + 1) * (full - 1)) / (2 * count));
  }
  return indices;
}

std::vector<std::uint8_t> Generate(const std::string& version, std::size_t size) {
  std::vector<std::uint8_t> image(size);
  Random random(SeedFor(version));
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = random.Next();
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) {
      image[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  }

  // No block other than the chosen ones may be wholly 0xFF, the last partial block included.
  for (std::size_t off = 0; off < size; off += kBlockSize) {
    const std::size_t n = std::min(kBlockSize, size - off);
    if (AllErased(&image[off], n)) image[off] = 0x00;
  }

  const std::size_t markerEnd = kMarkerOffset + kPrefixLength + version.size() + 1;
  if (markerEnd <= size) {
    std::memcpy(&image[kMarkerOffset], kMarkerPrefix, kPrefixLength);
    std::memcpy(&image[kMarkerOffset + kPrefixLength], version.data(), version.size());
    image[markerEnd - 1] = 0;
  }

  for (std::size_t block : ErasedBlockIndices(size)) {
    std::fill_n(&image[block * kBlockSize], kBlockSize, std::uint8_t{0xFF});
  }
  return image;
}

std::string ReadVersion(const std::uint8_t* image, std::size_t size) {
  if (image == nullptr || size < kMarkerOffset + kPrefixLength) return "";
  if (std::memcmp(image + kMarkerOffset, kMarkerPrefix, kPrefixLength) != 0) return "";
  std::string version;
  for (std::size_t i = kMarkerOffset + kPrefixLength;
       i < size && image[i] != 0 && version.size() < kMaxVersionLength; ++i) {
    version.push_back(static_cast<char>(image[i]));
  }
  return version;
}

}  // namespace fwimage
