// The wire log cuts what the loader sends into requests and tells their form and timing.
#include <gtest/gtest.h>

#include "sim/wire_log.h"
#include "wire.h"

namespace {

using simtest::Bytes;
using simtest::Cat;
using simtest::Hex;
using simtest::Text;
using Form = sim::WireRequest::Form;

// One write to the log: `lastUs` is when its final byte arrived, as the timing test below shows
// the log reporting that time as the request's `lastUs`.
struct Burst {
  std::uint64_t lastUs;
  Bytes bytes;
  std::uint32_t baud;
};

struct Expected {
  Form form;
  Bytes payload;
  bool fcsGood;
};

// One stream of writes fed in order, and the requests the log must cut from it, in order.
struct WireLogCase {
  const char* name;
  std::vector<Burst> bursts;
  std::vector<Expected> requests;
};

// Lets gtest name a failing case by its `name` rather than printing its byte vectors.
void PrintTo(const WireLogCase& c, std::ostream* os) {
  *os << c.name;
}

class WireLogTest : public ::testing::TestWithParam<WireLogCase> {};

TEST_P(WireLogTest, CutsTheStreamIntoRequests) {
  const WireLogCase& c = GetParam();
  sim::WireLog log;
  for (const Burst& b : c.bursts) log.Feed(b.lastUs, b.bytes.data(), b.bytes.size(), b.baud);
  const auto requests = log.Requests();
  // A count mismatch stops the case here, so the loop below never indexes past either vector.
  ASSERT_EQ(requests.size(), c.requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].form, c.requests[i].form) << i;
    EXPECT_EQ(requests[i].payload, c.requests[i].payload) << i;
    // AT text has no FCS, so `fcsGood` is only compared for framed forms; the AT cases leave it
    // false.
    if (requests[i].form != Form::kAtText) {
      EXPECT_EQ(requests[i].fcsGood, c.requests[i].fcsGood) << i;
    }
  }
}

// The packet `Wire::Reach` sends to take the model offline, reused as the payload in several
// cases.
const Bytes kOffline = Hex("29 01 00");

// In the last case the trailing "00 7E 7E" follows the frame's own FCS, so the log sees bytes
// whose check fails.
INSTANTIATE_TEST_SUITE_P(
    Sim, WireLogTest,
    ::testing::Values(
        WireLogCase{"AtCommandsInOneBurstAndTheirLineFeed",
                    {{1000, Text("AT$QCDMG\r\nATE0V0\r"), 115200}},
                    {{Form::kAtText, Text("AT$QCDMG\r\n"), false},
                     {Form::kAtText, Text("ATE0V0\r"), false}}},
        WireLogCase{"TrailingFlagsForm",
                    {{1000, simtest::Frame(kOffline, false, 2), 38400}},
                    {{Form::kTrailingFlags, kOffline, true}}},
        WireLogCase{"FrameStartingWithTheLetterA",
                    {{1000, simtest::Frame(Cat(Hex("41"), Text("000000")), false, 2), 38400}},
                    {{Form::kTrailingFlags, Cat(Hex("41"), Text("000000")), true}}},
        WireLogCase{"LeadingFlagForm",
                    {{1000, simtest::Frame(Hex("0A"), true, 1), 115200}},
                    {{Form::kLeadingFlag, Hex("0A"), true}}},
        // After a pause a flag opens the next frame: two trailing-flag frames sent back to
        // back in separate writes are not mistaken for the leading-flag form.
        WireLogCase{"FlagAfterAPauseOpensTheNextRequest",
                    {{1000, simtest::Frame(kOffline, false, 1), 38400},
                     {300'000, simtest::Frame(kOffline, true, 1), 38400}},
                    {{Form::kOtherFrame, kOffline, true}, {Form::kLeadingFlag, kOffline, true}}},
        WireLogCase{"StuffedBytesAndABadFcs",
                    {{1000, Cat(simtest::Frame(Hex("7E 7D"), false, 0), Hex("00 7E 7E")), 38400}},
                    {{Form::kTrailingFlags, Hex("7E 7D F1"), false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The log works `firstUs` backwards from the feed time by line time, since a write carries only
// its last arrival.
TEST(WireLog, TimesAreTheArrivalsOfTheFirstAndLastByte) {
  sim::WireLog log;
  const Bytes frame = simtest::Frame(kOffline, false, 2);  // 7 bytes
  log.Feed(1'000'000, frame.data(), frame.size(), 38400);
  const auto requests = log.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Six character times of 10 bits at 38400 baud: 60,000,000 / 38400 = 1562.5 µs, rounded up to
  // 1563 µs between first and last byte.
  EXPECT_EQ(requests[0].lastUs, 1'000'000u);
  // Six more characters of ten bits at 38400 baud came after the first.
  EXPECT_EQ(requests[0].lastUs - requests[0].firstUs, (6 * 10 * 1'000'000 + 38399) / 38400);
  EXPECT_EQ(requests[0].baud, 38400u);
}

}  // namespace
