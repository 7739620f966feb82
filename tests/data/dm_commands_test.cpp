/*
 * Checks that each DM command text equals its expected hex string and that CModemLink::HexToPacket
 * turns it into the expected bytes, the SPC command being built from the configured test code. In
 * every row the first hex pair is the packet length and the bytes after it follow, with zeros
 * filling up to that length, as "032902" gives 0x29, 0x02, 0x00.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dm_commands.h"
#include "link/modem_link.h"

namespace {

struct CommandCase {
  const char* name;
  const char* const* text;
  const char* expected;
  std::vector<BYTE> packet;
};

// "07", "41", then each digit of the configured code as its ASCII code in hexadecimal.
std::string SpcText(const std::string& digits) {
  // Each digit d becomes "3" followed by d, its ASCII code in hex, so a six-digit code makes 16
  // characters, as the last test checks.
  std::string text = "0741";
  for (char d : digits) text += std::string("3") + d;
  return text;
}

const std::string kSpc = SpcText(VKM310_TEST_SPC);

std::vector<BYTE> SpcPacket() {
  std::vector<BYTE> packet = {0x41};
  for (char d : std::string(VKM310_TEST_SPC)) packet.push_back(static_cast<BYTE>(d));
  return packet;
}

class DmCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(DmCommandTest, TextAndPacket) {
  const CommandCase& c = GetParam();
  EXPECT_STREQ(*c.text, c.expected);
  BYTE packet[32];
  BYTE length = 0;
  CModemLink::HexToPacket(*c.text, packet, sizeof packet, &length);
  EXPECT_EQ(std::vector<BYTE>(packet, packet + length), c.packet);
}

INSTANTIATE_TEST_SUITE_P(
    Data, DmCommandTest,
    ::testing::Values(CommandCase{"Offline", &kDmOfflineCmd, "032901", {0x29, 0x01, 0x00}},
                      CommandCase{"Download", &kDmDloadCmd, "013A", {0x3A}},
                      CommandCase{"Spc", &kDmSpcCmd, kSpc.c_str(), SpcPacket()},
                      CommandCase{"Reset", &kDmResetCmd, "032902", {0x29, 0x02, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DmCommandTest, SpcTextHasSixteenCharacters) {
  EXPECT_EQ(std::string(kDmSpcCmd).size(), 16u);
  EXPECT_EQ(SpcText("000000"), "0741303030303030");
}

}  // namespace
