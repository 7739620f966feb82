/*
 * Checks the NV item request table. The 51 hex texts before its "END" marker must be distinct.
 * Each must decode through CModemLink::HexToPacket into a 133-byte read that starts with 0x26 and
 * is zero after the given bytes. Chosen entries must carry the expected little-endian item number
 * and instance byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/nv_item_list.h"
#include "link/modem_link.h"

namespace {

// Counts entries up to the "END" sentinel; the loop has no other bound, so the list must contain
// it.
int CountToEnd(const char* const* list) {
  int n = 0;
  while (std::strcmp(list[n], "END") != 0) ++n;
  return n;
}

TEST(NvItemListTest, FiftyOneDistinctRequestsBeforeEnd) {
  ASSERT_EQ(CountToEnd(kNvItemList), 51);
  // The entry count is one more than the requests, because the "END" entry is counted too.
  EXPECT_EQ(kNvItemListEntries, 52);
  // A set collapses duplicates, so a size of 51 proves each request text appears exactly once.
  const std::set<std::string> distinct(kNvItemList, kNvItemList + 51);
  EXPECT_EQ(distinct.size(), 51u);
  EXPECT_STREQ(kNvItemList[0], "85266B");
  EXPECT_STREQ(kNvItemList[50], "85269F");
}

class NvItemPacketTest : public ::testing::TestWithParam<int> {};

// Each text is an NV read of 133 bytes: 26, the item number, an optional instance index,
// and zero everywhere else.
TEST_P(NvItemPacketTest, IsA133ByteNvRead) {
  const char* text = kNvItemList[GetParam()];
  const std::size_t length = std::strlen(text);
  // Each text has a length pair, 26 and the item's low byte (6 characters); 8 adds the item's high
  // byte, and 10 adds an instance byte.
  ASSERT_TRUE(length == 6 || length == 8 || length == 10) << text;
  // The buffer is 140 bytes of 0xAA, so byte 133 staying 0xAA shows nothing is written past the
  // packet length.
  std::vector<BYTE> packet(140, 0xAA);
  BYTE packetLength = 0;
  CModemLink::HexToPacket(text, packet.data(), static_cast<int>(packet.size()), &packetLength);
  EXPECT_EQ(packetLength, 133);
  EXPECT_EQ(packet[0], 0x26);
  // The first hex pair is the length, not a packet byte, so the text gives length / 2 - 1 bytes.
  // For example, "85266B" gives 2 bytes (26 6B), and bytes 2 to 132 must be zero.
  const std::size_t given = length / 2 - 1;
  for (std::size_t i = given; i < 133; ++i) ASSERT_EQ(packet[i], 0) << text << " byte " << i;
  if (length == 10) {
    EXPECT_EQ(packet[2], 0x00) << text;  // the item number is below 0x100
    EXPECT_GE(packet[3], 1);
    EXPECT_LE(packet[3], 4);
  }
  EXPECT_EQ(packet[133], 0xAA);
}

// One instantiation per request index, 0 to 50, leaving out the END entry.
INSTANTIATE_TEST_SUITE_P(Data, NvItemPacketTest, ::testing::Range(0, 51));

struct ItemCase {
  const char* name;
  int index;
  int item;      // little-endian at bytes 1 and 2
  int instance;  // byte 3
};

class NvItemNumberTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(NvItemNumberTest, ReadsItemAndInstance) {
  const ItemCase& c = GetParam();
  BYTE packet[140];
  BYTE length = 0;
  CModemLink::HexToPacket(kNvItemList[c.index], packet, sizeof packet, &length);
  // Bytes 1 and 2 are combined low byte first, so a packet holding CB 01 there reads as 0x01CB.
  EXPECT_EQ(packet[1] | packet[2] << 8, c.item);
  EXPECT_EQ(packet[3], c.instance);
}

INSTANTIATE_TEST_SUITE_P(Data, NvItemNumberTest,
                         ::testing::Values(ItemCase{"First", 0, 0x006B, 0},
                                           ItemCase{"InstanceThree", 4, 0x0020, 3},
                                           ItemCase{"HighByte", 34, 0x01CB, 0},
                                           ItemCase{"SameLowByteOnly", 41, 0x00CB, 0},
                                           ItemCase{"E101", 44, 0x01E1, 0},
                                           ItemCase{"LastInstance", 26, 0x00B2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
