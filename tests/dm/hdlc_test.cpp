/*
 * Checks CModemLink's framing. HdlcEncode appends the fcs16::Compute FCS low byte first and writes
 * 7E and 7D as 7D followed by the byte XOR 0x20. It ends the frame with two flags, or wraps it in
 * single flags when leadingFlag is 1. HdlcDecode skips leading flags, unstuffs up to the first
 * flag, keeps the two FCS bytes and reports whether the FCS matched. Further tests fix the FCS
 * table's values and check that the worst-case block-write frame exactly fills kDmFrameCapacity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dm/dm_buffers.h"
#include "dm/fcs16.h"
#include "hex_bytes.h"
#include "link/modem_link.h"

namespace {

struct FrameCase {
  const char* name;
  const char* packet;
  int leadingFlag;
  const char* frame;  // the bytes on the wire
};

class FramingTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FramingTest, EncodesAndDecodesBack) {
  const FrameCase& c = GetParam();
  const std::vector<BYTE> packet = HexBytes(c.packet);
  const std::vector<BYTE> wire = HexBytes(c.frame);

  // Sized for the worst case, every packet and FCS byte stuffed plus two flags: 2 * (n + 2) + 2.
  std::vector<BYTE> frame(2 * (packet.size() + 2) + 2, 0xAA);
  int frameLength = -1;
  ASSERT_TRUE(CModemLink::HdlcEncode(packet.data(), static_cast<int>(packet.size()), frame.data(),
                                     &frameLength, c.leadingFlag));
  EXPECT_EQ(std::vector<BYTE>(frame.begin(), frame.begin() + frameLength), wire);

  // The decoded packet keeps its two FCS bytes.
  std::vector<BYTE> decoded(wire.size(), 0xAA);
  int decodedLength = -1;
  EXPECT_TRUE(CModemLink::HdlcDecode(wire.data(), static_cast<int>(wire.size()), decoded.data(),
                                     &decodedLength));
  ASSERT_EQ(decodedLength, static_cast<int>(packet.size()) + 2);
  EXPECT_TRUE(std::equal(packet.begin(), packet.end(), decoded.begin()));
  // For 29 01 00 the wire bytes 31 40 mean the FCS is 0x4031, stored low byte first.
  const std::uint16_t fcs = fcs16::Compute(packet.data(), packet.size());
  EXPECT_EQ(decoded[packet.size()], fcs & 0xFF);
  EXPECT_EQ(decoded[packet.size() + 1], fcs >> 8);
}

// Only 7E and 7D are escaped; 11, 13, 20, 5E and 5D pass unchanged. An empty packet still gets an
// FCS, here 00 00, so the frame is never just flags.
INSTANTIATE_TEST_SUITE_P(
    Dm, FramingTest,
    ::testing::Values(FrameCase{"Offline", "29 01 00", 0, "29 01 00 31 40 7E 7E"},
                      FrameCase{"Reset", "29 02 00", 0, "29 02 00 59 6A 7E 7E"},
                      FrameCase{"Download", "3A", 0, "3A A1 6E 7E 7E"},
                      FrameCase{"CloseLeadingFlag", "0A", 1, "7E 0A 22 5F 7E"},
                      FrameCase{"Empty", "", 0, "00 00 7E 7E"},
                      FrameCase{"EmptyLeadingFlag", "", 1, "7E 00 00 7E"},
                      FrameCase{"FlagAndEscape", "7E 7D", 0, "7D 5E 7D 5D F1 CD 7E 7E"},
                      FrameCase{"FcsLowByteStuffed", "60", 0, "60 7D 5E 93 7E 7E"},
                      FrameCase{"FcsHighByteStuffed", "2A", 0, "2A 20 7D 5E 7E 7E"},
                      FrameCase{"ControlBytesNotStuffed", "11 13 20 5E 5D", 0,
                                "11 13 20 5E 5D A3 55 7E 7E"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* name;
  const char* received;
  const char* packet;  // as stored, FCS bytes included
  bool good;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, StoresUnstuffedBytesAndChecksFcs) {
  const DecodeCase& c = GetParam();
  const std::vector<BYTE> received = HexBytes(c.received);
  // One spare byte past the received length lets the test catch a store beyond the reported count.
  std::vector<BYTE> packet(received.size() + 1, 0xAA);
  int length = -1;
  EXPECT_EQ(CModemLink::HdlcDecode(received.data(), static_cast<int>(received.size()),
                                   packet.data(), &length),
            c.good);
  // Even a failed decode must report a length; OnlyFlags and Nothing report 0.
  ASSERT_GE(length, 0);
  EXPECT_EQ(std::vector<BYTE>(packet.begin(), packet.begin() + length), HexBytes(c.packet));
  EXPECT_EQ(packet[length], 0xAA);  // nothing stored past the count
}

// FcsBitChanged shows that a bad FCS still stores the bytes but returns false. NoClosingFlag shows
// that a missing flag is accepted when the FCS matches. TooShortForFcs fails because one byte
// cannot hold an FCS.
INSTANTIATE_TEST_SUITE_P(
    Dm, DecodeTest,
    ::testing::Values(
        DecodeCase{"LeadingFlagSkipped", "7E 02 6A D3 7E", "02 6A D3", true},
        DecodeCase{"ManyLeadingFlags", "7E 7E 7E 02 6A D3 7E", "02 6A D3", true},
        DecodeCase{"FcsBitChanged", "29 01 00 31 41 7E 7E", "29 01 00 31 41", false},
        DecodeCase{"NoClosingFlag", "29 01 00 31 40", "29 01 00 31 40", true},
        DecodeCase{"BytesAfterFlagIgnored", "29 01 00 31 40 7E 55 66", "29 01 00 31 40", true},
        DecodeCase{"EscapeBeforeFlagDropped", "29 01 00 31 40 7D 7E", "29 01 00 31 40", true},
        DecodeCase{"OnlyFlags", "7E 7E 7E", "", false}, DecodeCase{"Nothing", "", "", false},
        DecodeCase{"TooShortForFcs", "29 7E", "29", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FcsTest, CheckValueOfTheDigits) {
  const std::string digits = "123456789";
  // The ASCII digits 1 to 9 are the customary check input; 0x906E is the value this FCS must give
  // for them.
  EXPECT_EQ(fcs16::Compute(reinterpret_cast<const BYTE*>(digits.data()), digits.size()), 0x906E);
  EXPECT_EQ(kFcs16Table[0], 0x0000);
  EXPECT_EQ(kFcs16Table[3], 0x329B);
}

struct LongestCase {
  const char* name;
  int leadingFlag;
  bool fcsStuffed;
};

class LongestFrameTest : public ::testing::TestWithParam<LongestCase> {};

// A block-write sized packet of flag and escape bytes: every byte is stuffed. With the FCS
// stuffed as well the frame reaches the worst case the frame buffer is sized for.
TEST_P(LongestFrameTest, FitsTheFrameBuffer) {
  const LongestCase& c = GetParam();
  // Every 0x7E is stuffed to two bytes, so the data alone takes 2 * kBlockPacketSize frame bytes.
  std::vector<BYTE> packet(kBlockPacketSize, 0x7E);
  if (c.fcsStuffed) {
    // These 0x7D bytes among the last sixteen make the FCS 0x7E7E.
    constexpr unsigned kEscapeMask = 28937;
    // Bit k of the mask turns byte kBlockPacketSize - 16 + k into 0x7D. 0x7D is stuffed as well,
    // so only the FCS decides whether the frame grows.
    for (int k = 0; k < 16; ++k)
      if (kEscapeMask & (1u << k)) packet[kBlockPacketSize - 16 + k] = 0x7D;
  }
  std::vector<BYTE> frame(kDmFrameCapacity + 8, 0xAA);
  int frameLength = 0;
  CModemLink::HdlcEncode(packet.data(), kBlockPacketSize, frame.data(), &frameLength,
                         c.leadingFlag);
  // 2 * kBlockPacketSize stuffed bytes, the FCS and two flags make 1040; stuffing both FCS bytes
  // adds two more.
  EXPECT_EQ(frameLength, c.fcsStuffed ? 1042 : 1040);
  EXPECT_EQ(kDmFrameCapacity, 1042);
  // The byte just past the capacity stays 0xAA, so even the worst case writes nothing beyond it.
  EXPECT_EQ(frame[kDmFrameCapacity], 0xAA);

  std::vector<BYTE> decoded(frameLength);
  int decodedLength = 0;
  EXPECT_TRUE(CModemLink::HdlcDecode(frame.data(), frameLength, decoded.data(), &decodedLength));
  EXPECT_EQ(decodedLength, kBlockPacketSize + 2);
  EXPECT_TRUE(std::equal(packet.begin(), packet.end(), decoded.begin()));
}

// Both flag forms reach the same length, since each writes exactly two flags.
INSTANTIATE_TEST_SUITE_P(Dm, LongestFrameTest,
                         ::testing::Values(LongestCase{"AllFlags", 1, false},
                                           LongestCase{"EveryByteStuffed", 1, true},
                                           LongestCase{"EveryByteStuffedTrailing", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
