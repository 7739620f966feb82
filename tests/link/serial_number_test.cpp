// The modem's serial number: what an AT+GSN answer yields through ReadSerial, and when two
// serials name the same modem.
#include <string>
#include <vector>

#include "link/serial_number.h"
#include "link_fixture.h"

namespace {

struct SerialCase {
  const char* name;
  std::vector<std::string> reads;  // the answer, one entry per read; none: silence
  const char* serial;              // "": unknown
};

class ReadSerialTest : public LinkTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(ReadSerialTest, TakesTheSerialOrLeavesItUnknown) {
  const SerialCase& c = GetParam();
  Open();
  platform::test::ScriptedDevice::Reply reply;
  for (std::size_t i = 0; i < c.reads.size(); ++i)
    reply.push_back({(i + 1) * 2000, platform::test::Bytes(c.reads[i])});
  device->Then(reply);
  link.m_strModemSerial = "SERIAL-OF-AN-EARLIER-MODEM";
  EXPECT_EQ(link.ReadSerial(), *c.serial != '\0');
  EXPECT_EQ(link.m_strModemSerial, c.serial);
  // One command, sent once, whatever the answer.
  ASSERT_EQ(device->writes.size(), 1u);
  EXPECT_EQ(Written(0), "AT+GSN\r");
}

const std::string k32 = "0123456789ABCDEF0123456789abcdef";

INSTANTIATE_TEST_SUITE_P(
    Link, ReadSerialTest,
    ::testing::Values(
        SerialCase{"Plain", {"12345678901\r\n0\r"}, "12345678901"},
        SerialCase{"Label", {"+GSN: 12345678901\r\n0\r"}, "12345678901"},
        SerialCase{"LabelWithoutSpace", {"+GSN:12345678901\r\n0\r"}, "12345678901"},
        SerialCase{"LabelInLowerCaseManySpaces", {"+gsn:    12345678901\r\n0\r"}, "12345678901"},
        SerialCase{"Hex", {"0x1A2B3C4D5E6\r\n0\r"}, "1A2B3C4D5E6"},
        SerialCase{"HexCapitalX", {"0X1A2B3C4D5E6\r\n0\r"}, "1A2B3C4D5E6"},
        SerialCase{"LabelAndHex", {"+GSN: 0x1a2b3c4d5e6\r\n0\r"}, "1a2b3c4d5e6"},
        SerialCase{"SpacesAndLineEndsAround", {"\r\n  12345678901  \r\n0\r"}, "12345678901"},
        SerialCase{"MixedCaseKeptAsSent", {"AbCdEf012\r\n0\r"}, "AbCdEf012"},
        SerialCase{"SpaceInside", {"1234 5678\r\n0\r"}, "1234 5678"},
        SerialCase{"NoText", {"0\r"}, ""}, SerialCase{"OnlySpaces", {"   \r\n0\r"}, ""},
        SerialCase{"OnlyLabel", {"+GSN: \r\n0\r"}, ""},
        SerialCase{"OnlyHexPrefix", {"0x\r\n0\r"}, ""},
        SerialCase{"Tab", {"1234\t5678\r\n0\r"}, ""},
        SerialCase{"ControlByteAtTheEnd", {"12345678901\x01\r\n0\r"}, ""},
        SerialCase{"NotAscii", {"1234567890\xE9\r\n0\r"}, ""},
        // The copy of a text ends at a zero byte: the part before it is no serial.
        SerialCase{"ZeroByteInside", {std::string("12345") + '\0' + "678901\r\n0\r"}, ""},
        SerialCase{"ThirtyTwoCharacters", {k32 + "\r\n0\r"}, k32.c_str()},
        SerialCase{"ThirtyThreeCharacters", {k32 + "X\r\n0\r"}, ""},
        SerialCase{"ThirtyTwoAfterHexPrefix", {"0x" + k32 + "\r\n0\r"}, k32.c_str()},
        SerialCase{"Error", {"4\r"}, ""}, SerialCase{"TextWithError", {"12345678901\r\n4\r"}, ""},
        SerialCase{"NoAnswer", {}, ""},
        // The read ends at the text's own '\r'; a serial ending in '0' would pass for an OK.
        SerialCase{"SplitAtTheTextsEnd", {"12345678900\r", "\n0\r"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct SameCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(SerialNumber, SameModemIsEqualButForLetterCase) {
  for (const SameCase& c :
       {SameCase{"12345678901", "12345678901", true}, SameCase{"1a2b3c4d5e6", "1A2B3C4D5E6", true},
        SameCase{"12345678901", "12345678902", false}, SameCase{"1234567890", "12345678901", false},
        SameCase{"12345678901", "1234567890", false}, SameCase{"", "", false},
        SameCase{"", "12345678901", false}, SameCase{"12345678901", "", false}}) {
    EXPECT_EQ(serialno::Same(c.a, c.b), c.same) << '"' << c.a << "\" \"" << c.b << '"';
  }
}

}  // namespace
