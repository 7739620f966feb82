// The deterministic test firmware image: pseudo-random content from a fixed seed, a version
// marker near the start and a fixed number of erased (all 0xFF) 512-byte blocks spread over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fwimage {

constexpr std::size_t kDefaultSize = 1149704;
constexpr std::size_t kBlockSize = 512;
// Offset of the version marker: kMarkerPrefix, the version text, a zero byte.
constexpr std::size_t kMarkerOffset = 0x100;
constexpr char kMarkerPrefix[] = "VKM310 FW ";
constexpr std::size_t kMaxVersionLength = 15;
// Erased full blocks in an image of at least 2 * kErasedBlocks + 1 full blocks.
constexpr std::size_t kErasedBlocks = 18;

// The deterministic test image carrying `version` in its version marker.
std::vector<std::uint8_t> Generate(const std::string& version, std::size_t size = kDefaultSize);

// The version text in an image's marker ("VKM310 FW " + text + '\0' at offset 0x100), or ""
// when there is none; never reads past `size`, stops at 15 characters.
std::string ReadVersion(const std::uint8_t* image, std::size_t size);

// Indices of the full blocks Generate erases for an image of `size` bytes, ascending.
std::vector<std::size_t> ErasedBlockIndices(std::size_t size);

}  // namespace fwimage
