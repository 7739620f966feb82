// The virtual modem's serial number: the forms its answer to AT+GSN takes, the modem that tells
// none, and the serial each NV seed gives a modem by default.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "wire.h"

namespace {

using simtest::Bytes;
using simtest::Start;
using simtest::Text;

// The serial a modem of NV seed 1 comes with: tests and scripts may rely on it staying so.
constexpr const char* kSeedOneSerial = "910A2DEC890";

struct SerialCase {
  const char* name;
  std::function<void(sim::Settings&)> configure;
  Start start;
  const char* answer;  // everything the modem sends back to "AT+GSN\r"
};

void PrintTo(const SerialCase& c, std::ostream* os) {
  *os << c.name;
}

class ModemSerialTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(ModemSerialTest, AnswersWithItsSerialInItsForm) {
  const SerialCase& c = GetParam();
  sim::Settings settings;
  c.configure(settings);
  simtest::Wire wire(settings);
  wire.Reach(c.start);
  EXPECT_EQ(wire.At("AT+GSN\r"), Text(c.answer));
}

auto With(const char* serial, sim::SerialForm form) {
  return [serial, form](sim::Settings& s) {
    s.serial = serial;
    s.serialForm = form;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Sim, ModemSerialTest,
    ::testing::Values(SerialCase{"DefaultOfSeedOne", [](sim::Settings&) {}, Start::kAtNumeric,
                                 "910A2DEC890\r\n0\r"},
                      SerialCase{"DefaultOfAnotherSeed", [](sim::Settings& s) { s.nvSeed = 4; },
                                 Start::kAtNumeric, "6E73E372E23\r\n0\r"},
                      SerialCase{"Plain", With("12345678901", sim::SerialForm::kPlain),
                                 Start::kAtNumeric, "12345678901\r\n0\r"},
                      SerialCase{"Label", With("12345678901", sim::SerialForm::kLabel),
                                 Start::kAtNumeric, "+GSN: 12345678901\r\n0\r"},
                      SerialCase{"Hex", With("12345678901", sim::SerialForm::kHex),
                                 Start::kAtNumeric, "0x12345678901\r\n0\r"},
                      SerialCase{"DerivedInLabelForm",
                                 [](sim::Settings& s) { s.serialForm = sim::SerialForm::kLabel; },
                                 Start::kAtNumeric, "+GSN: 910A2DEC890\r\n0\r"},
                      SerialCase{"VerboseBeforeTheLoaderSetsNumeric",
                                 With("12345678901", sim::SerialForm::kLabel), Start::kAtVerbose,
                                 "AT+GSN\r\r\n+GSN: 12345678901\r\n\r\nOK\r\n"},
                      SerialCase{"NoSerial", [](sim::Settings& s) { s.noSerial = true; },
                                 Start::kAtNumeric, "4\r"},
                      SerialCase{"NoSerialEvenWithOneGiven",
                                 [](sim::Settings& s) {
                                   s.serial = "12345678901";
                                   s.noSerial = true;
                                 },
                                 Start::kAtNumeric, "4\r"},
                      SerialCase{"NoSerialVerbose", [](sim::Settings& s) { s.noSerial = true; },
                                 Start::kAtVerbose, "AT+GSN\r\r\nERROR\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModemSerial, SeedOneKeepsItsSerial) {
  EXPECT_EQ(sim::DerivedSerial(1), kSeedOneSerial);
  EXPECT_EQ(sim::Modem(sim::Settings{}).Serial(), kSeedOneSerial);
}

// Modems side by side with seeds of their own tell serials of their own, each 11 hex digits.
TEST(ModemSerial, EverySeedGivesASerialOfItsOwn) {
  std::set<std::string> serials;
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    const std::string serial = sim::DerivedSerial(seed);
    EXPECT_EQ(serial.size(), 11u) << serial;
    EXPECT_EQ(serial.find_first_not_of("0123456789ABCDEF"), std::string::npos) << serial;
    EXPECT_EQ(sim::DerivedSerial(seed), serial) << "seed " << seed;
    serials.insert(serial);
  }
  EXPECT_EQ(serials.size(), 64u);
}

}  // namespace
