/*
 * Checks fwimage::Generate and fwimage::ReadVersion. Generated images have exactly the size asked,
 * their all-0xFF full blocks are the ones ErasedBlockIndices names, and the version marker reads
 * back when it fits. A partial last block is never all 0xFF, and the same version and size give
 * the same bytes. ReadVersion gets markers placed at 0x100 in buffers of exact size, showing it
 * stops at the buffer's end, at a NUL and after 15 characters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "firmware_image/firmware_image.h"

namespace {

std::vector<std::size_t> ErasedFullBlocks(const std::vector<std::uint8_t>& image) {
  std::vector<std::size_t> erased;
  // Only whole 512-byte blocks are scanned; the partial tail is left to the test's own check.
  for (std::size_t b = 0; b < image.size() / 512; ++b) {
    if (std::all_of(image.begin() + b * 512, image.begin() + (b + 1) * 512,
                    [](std::uint8_t v) { return v == 0xFF; }))
      erased.push_back(b);
  }
  return erased;
}

struct GenerateCase {
  const char* name;
  const char* version;
  std::size_t size;
  std::size_t erased;  // all-0xFF full blocks
  bool marker;         // the version marker fits
};

class GenerateTest : public ::testing::TestWithParam<GenerateCase> {};

TEST_P(GenerateTest, ErasedBlocksAndMarker) {
  const GenerateCase& c = GetParam();
  const std::vector<std::uint8_t> image = fwimage::Generate(c.version, c.size);
  ASSERT_EQ(image.size(), c.size);
  EXPECT_EQ(ErasedFullBlocks(image), fwimage::ErasedBlockIndices(c.size));
  EXPECT_EQ(ErasedFullBlocks(image).size(), c.erased);
  EXPECT_EQ(fwimage::ReadVersion(image.data(), image.size()), c.marker ? c.version : "");
  const std::size_t tail = c.size % 512;
  if (tail != 0) {
    EXPECT_FALSE(std::all_of(image.end() - static_cast<long>(tail), image.end(),
                             [](std::uint8_t v) { return v == 0xFF; }));
  }
  EXPECT_EQ(fwimage::Generate(c.version, c.size), image);  // deterministic
}

// Five full blocks give 2 erased ones and a single block gives none, while 12 bytes past 0x100
// cannot hold this version's 19-byte marker, so that row expects an empty version.
INSTANTIATE_TEST_SUITE_P(
    Data, GenerateTest,
    ::testing::Values(GenerateCase{"Carried", "TQZ0.3.7", fwimage::kDefaultSize, 18, true},
                      GenerateCase{"Older", "TQZ0.2.9", fwimage::kDefaultSize, 18, true},
                      GenerateCase{"LongestVersion", "ABCDEFGHIJKLMNO", 51200, 18, true},
                      GenerateCase{"FewBlocks", "TQZ0.3.7", 5 * 512 + 7, 2, true},
                      GenerateCase{"OneBlock", "TQZ0.3.7", 512, 0, true},
                      GenerateCase{"MarkerDoesNotFit", "TQZ0.3.7", 0x100 + 12, 0, false},
                      GenerateCase{"OverFlashWindow", "TQZ0.3.7", 0x400000 + 100, 18, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenerateTest, VersionsGiveDifferentImages) {
  EXPECT_NE(fwimage::Generate("TQZ0.3.7"), fwimage::Generate("TQZ0.2.9"));
}

struct ReadCase {
  const char* name;
  std::string bytes;  // placed at offset 0x100 of a buffer of 0x100 + bytes.size() + extra
  std::size_t extra;
  const char* version;
};

class ReadVersionTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadVersionTest, ReadsWithinSize) {
  const ReadCase& c = GetParam();
  // Exactly `size` bytes on the heap, so a read past them is a fault the sanitizers see.
  const std::size_t size = 0x100 + c.bytes.size() + c.extra;
  // Bytes around the marker are spaces, not zeros, so the only NULs are the ones a row puts in
  // itself.
  std::vector<std::uint8_t> image(size, 0x20);
  std::memcpy(image.data() + 0x100, c.bytes.data(), c.bytes.size());
  EXPECT_EQ(fwimage::ReadVersion(image.data(), image.size()), c.version);
}

// A version cut by the buffer's end is returned as far as it goes, while a cut prefix or a
// different name gives nothing, and a NUL right after the prefix gives an empty version.
INSTANTIATE_TEST_SUITE_P(
    Data, ReadVersionTest,
    ::testing::Values(ReadCase{"Marker", std::string("VKM310 FW TQZ0.2.9\0", 19), 10, "TQZ0.2.9"},
                      ReadCase{"NoMarker", "VKM311 FW TQZ0.2.9", 10, ""},
                      ReadCase{"PrefixCutBySize", "VKM310 F", 0, ""},
                      ReadCase{"TextCutBySize", "VKM310 FW TQZ0", 0, "TQZ0"},
                      ReadCase{"StopsAtFifteen", "VKM310 FW 0123456789ABCDEFGHIJ", 0,
                               "0123456789ABCDE"},
                      ReadCase{"EmptyVersion", std::string("VKM310 FW \0", 11), 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadVersionTest, ImageShorterThanTheMarkerOffset) {
  // The buffer ends before 0x100, and a null pointer with size 0 must also give empty text.
  const std::vector<std::uint8_t> image(0x80, 0x20);
  EXPECT_EQ(fwimage::ReadVersion(image.data(), image.size()), "");
  EXPECT_EQ(fwimage::ReadVersion(nullptr, 0), "");
}

}  // namespace
