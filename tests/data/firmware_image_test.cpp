/*
 * Checks the firmware image built into the program: its stored size is padded with 0xFF up to
 * whole 512-byte blocks, its version text fits 15 characters, and the block, stored-size and
 * progress-divisor helpers give the expected numbers for a range of sizes. When the generated
 * image is the one built in, it must also equal fwimage::Generate byte for byte, carry its version
 * marker at 0x100, and hold 18 erased blocks spread from its first quarter to its last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/firmware_image.h"
#include "firmware_image/firmware_image.h"

namespace {

bool Erased(const BYTE* p, std::size_t n) {
  return std::all_of(p, p + n, [](BYTE b) { return b == 0xFF; });
}

TEST(FirmwareImageTest, FillAfterImageIsErased) {
  ASSERT_GT(kFirmwareSize, 0u);
  const DWORD stored = FirmwareStoredSize();
  EXPECT_EQ(stored % 512, 0u);
  // The pad is shorter than one block, so the stored size is the image rounded up to the next
  // multiple of 512.
  EXPECT_LT(stored - kFirmwareSize, 512u);
  EXPECT_TRUE(Erased(kFirmwareImage + kFirmwareSize, stored - kFirmwareSize));
}

TEST(FirmwareImageTest, VersionTextFitsTheDialog) {
  EXPECT_GT(std::string(kFirmwareVersion).size(), 0u);
  EXPECT_LE(std::string(kFirmwareVersion).size(), 15u);
}

#ifdef VKM310_TEST_GENERATED_IMAGE
TEST(FirmwareImageTest, VersionMarkerCarriesTheVersion) {
  EXPECT_EQ(fwimage::ReadVersion(kFirmwareImage, kFirmwareSize), kFirmwareVersion);
}

TEST(FirmwareImageTest, CarriedImageIsTheGeneratedOne) {
  EXPECT_STREQ(kFirmwareVersion, "TQZ0.3.7");
  ASSERT_EQ(kFirmwareSize, 0x118B08u);
  // 0x118B08 is 1149704 bytes: 2245 full blocks make 1149440, and the 264 left need one more
  // block, so 2246 blocks store 1149952 and the pad is 248.
  EXPECT_EQ(FirmwareFullBlocks(), 2245u);
  EXPECT_EQ(FirmwareStoredSize() - kFirmwareSize, 248u);
  EXPECT_EQ(FirmwareProgressDivisor(), 22u);
  const std::vector<std::uint8_t> generated = fwimage::Generate("TQZ0.3.7");
  EXPECT_TRUE(std::equal(generated.begin(), generated.end(), kFirmwareImage));

  // 19 bytes: the 10-byte prefix, the 8-character version and a NUL.
  const std::string marker(reinterpret_cast<const char*>(kFirmwareImage) + 0x100, 19);
  EXPECT_EQ(marker, std::string("VKM310 FW TQZ0.3.7\0", 19));
}

TEST(FirmwareImageTest, EighteenErasedBlocksSpreadOverTheImage) {
  std::vector<DWORD> erased;
  for (DWORD block = 0; block < FirmwareFullBlocks(); ++block)
    if (Erased(kFirmwareImage + block * 512, 512)) erased.push_back(block);
  ASSERT_EQ(erased.size(), 18u);
  EXPECT_LT(erased.front(), FirmwareFullBlocks() / 4);
  EXPECT_GT(erased.back(), FirmwareFullBlocks() * 3 / 4);
  EXPECT_FALSE(Erased(kFirmwareImage + FirmwareFullBlocks() * 512, kFirmwareSize % 512));
}
#endif

struct SizeCase {
  const char* name;
  DWORD size;
  DWORD fullBlocks;
  DWORD stored;
  DWORD divisor;
};

class ImageSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSizeTest, BlocksFillAndProgressDivisor) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(ImageFullBlocks(c.size), c.fullBlocks);
  EXPECT_EQ(ImageStoredSize(c.size), c.stored);
  EXPECT_EQ(ImageProgressDivisor(c.size), c.divisor);
}

// Every row fits full blocks divided by 100, floored at 1: 2245 gives 22 and 8192 gives 81; one
// byte past 0x400000 still gives 8192 full blocks and stores 8193.
INSTANTIATE_TEST_SUITE_P(Data, ImageSizeTest,
                         ::testing::Values(SizeCase{"Carried", 1149704, 2245, 1149952, 22},
                                           SizeCase{"HundredBlocks", 51200, 100, 51200, 1},
                                           SizeCase{"UnderHundredBlocks", 51199, 99, 51200, 1},
                                           SizeCase{"UnderOneBlock", 300, 0, 512, 1},
                                           SizeCase{"WholeBlocks", 1024, 2, 1024, 1},
                                           SizeCase{"OverFlashWindow", 0x400000 + 1, 8192, 0x400200,
                                                    81}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
