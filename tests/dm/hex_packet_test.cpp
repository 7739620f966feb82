/*
 * Checks CModemLink::HexToPacket, which reads a text's first hex pair as the packet length and the
 * later pairs as packet bytes from byte 0. The cases expect the packet to be zero-filled up to
 * that length, and every store, whether clearing or a pair, to stop at the capacity. A character
 * that is not an uppercase hex digit ends the current pair, so "3a" reads as 03.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex_bytes.h"
#include "link/modem_link.h"

namespace {

constexpr BYTE kUntouched = 0xAA;

struct HexCase {
  const char* name;
  const char* text;
  int capacity;
  int length;          // L, the first pair
  const char* stored;  // the packet bytes written, from byte 0; everything after is untouched
};

class HexToPacketTest : public ::testing::TestWithParam<HexCase> {};

// The buffer is 300 bytes so stores beyond the capacity show. The length starts at 0x55 so the
// case can see that it was set.
TEST_P(HexToPacketTest, StoresPacketWithinCapacity) {
  const HexCase& c = GetParam();
  std::vector<BYTE> buffer(300, kUntouched);
  BYTE length = 0x55;
  EXPECT_TRUE(CModemLink::HexToPacket(c.text, buffer.data(), c.capacity, &length));
  EXPECT_EQ(length, c.length);
  std::vector<BYTE> expected = HexBytes(c.stored);
  expected.resize(buffer.size(), kUntouched);
  EXPECT_EQ(buffer, expected);
}

// "85266B": 26 6B and 131 zero bytes.
const std::string kNvRead = "26 6B" + [] {
  std::string zeros;
  for (int i = 0; i < 131; ++i) zeros += " 00";
  return zeros;
}();

// SingleDigit: "1" alone still gives length 1 and one cleared byte. PairsBeyondLength: pairs past
// the length are still stored when the capacity allows. CapacityCutsClearing: length 133 is
// reported while only two bytes are written.
INSTANTIATE_TEST_SUITE_P(
    Dm, HexToPacketTest,
    ::testing::Values(HexCase{"Offline", "032901", 32, 3, "29 01 00"},
                      HexCase{"Reset", "032902", 32, 3, "29 02 00"},
                      HexCase{"Download", "013A", 32, 1, "3A"},
                      HexCase{"NvRead", "85266B", 140, 133, kNvRead.c_str()},
                      HexCase{"PlaceholderLineWithNewline", "0100\n", 32, 1, "00 00"},
                      HexCase{"LowerCaseLetterEndsPair", "013a", 32, 1, "03"},
                      HexCase{"SingleDigit", "1", 32, 1, "00"}, HexCase{"Empty", "", 32, 0, ""},
                      HexCase{"FirstPairNotHex", "0G", 32, 0, ""},
                      HexCase{"FirstPairNotHexButMore", "G3AB", 32, 0, "AB"},
                      HexCase{"LineWithNewline", "0341\n", 32, 3, "41 00 00"},
                      HexCase{"OddLengthLastDigitAlone", "032", 32, 3, "02 00 00"},
                      HexCase{"HighByteEndsPair",
                              "02\xC3"
                              "5",
                              32, 2, "00 00"},
                      HexCase{"PairsBeyondLength", "0129010203", 32, 1, "29 01 02 03"},
                      HexCase{"CapacityCutsClearing", "85266B", 2, 133, "26 6B"},
                      HexCase{"CapacityCutsPairs", "0129010203", 2, 1, "29 01"},
                      HexCase{"NoCapacity", "032901", 0, 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// No packet buffer at all (null, as an empty vector's data is): the length is still read and
// nothing is cleared or stored, whatever capacity is claimed.
TEST(HexToPacketWithoutBuffer, ReadsTheLengthAndTouchesNothing) {
  for (int capacity : {0, 32}) {
    BYTE length = 0x55;
    EXPECT_TRUE(CModemLink::HexToPacket("032901", nullptr, capacity, &length)) << capacity;
    EXPECT_EQ(length, 3) << capacity;
  }
}

}  // namespace
