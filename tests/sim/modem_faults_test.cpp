// Each way the virtual modem can be told to misbehave, switched on once.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "wire.h"

namespace {

using simtest::Bytes;
using simtest::Cat;
using simtest::DlFrame;
using simtest::DmReply;
using simtest::DmRequest;
using simtest::Hex;
using simtest::Start;
using simtest::Text;

// Every step goes out at one of these two speeds; the downloader frames below are sent at kAt as
// well.
constexpr std::uint32_t kAt = sim::Modem::kAtBaud;
constexpr std::uint32_t kDm = sim::Modem::kDmBaud;

// An empty Bytes{} as reply means the modem must stay silent, while std::nullopt skips the
// comparison; waitUsBefore advances virtual time before the request goes out.
struct Step {
  Bytes request;
  std::uint32_t baud;
  std::optional<Bytes> reply;  // none: not compared
  std::uint64_t waitUsBefore = 0;
};

// configure sets the fault up in the settings, the steps run from the start state, and check, when
// set, inspects the wire after the last step.
struct FaultCase {
  const char* name;
  std::function<void(sim::Settings&)> configure;
  Start start;
  std::vector<Step> steps;
  std::function<void(simtest::Wire&)> check;  // may be null
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class ModemFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ModemFaultTest, MisbehavesAsConfigured) {
  const FaultCase& c = GetParam();
  sim::Settings settings;
  c.configure(settings);
  simtest::Wire wire(settings);
  // The fault is switched on once the start state has been reached the normal way.
  sim::Faults faults = settings.faults;
  // Reach therefore runs with an empty Faults; settings outside faults, such as bootUs, are in
  // force from construction on.
  wire.modem.GetFaults() = sim::Faults{};
  wire.Reach(c.start);
  wire.modem.GetFaults() = faults;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    wire.Wait(s.waitUsBefore);
    const Bytes reply = wire.Exchange(s.request, s.baud);
    if (s.reply) {
      // The step index tells which exchange differed.
      EXPECT_EQ(reply, *s.reply) << "step " << i;
    }
  }
  if (c.check) c.check(wire);
}

// Command byte 0x41 followed by the six characters of "000000".
const Bytes kSpc = Cat(Hex("41"), Text("000000"));
const Bytes kOffline = DmRequest(Hex("29 01 00"));

// Under badNvItems the reply to reading item 0x006B is the request itself with byte 131 changed to
// 4, framed as a DM reply; the indexing needs NvRequest to return at least 132 bytes.
Bytes BadNvReply() {
  Bytes packet = simtest::NvRequest(0x26, 0x006B);
  packet[131] = 4;
  return DmReply(packet);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, ModemFaultTest,
    ::testing::Values(
        FaultCase{"Silent",
                  [](sim::Settings& s) { s.faults.silent = true; },
                  Start::kAtNumeric,
                  {{Text("AT\r"), kAt, Bytes{}}, {Text("AT+GMR\r"), kAt, Bytes{}}},
                  nullptr},
        FaultCase{"Drip",
                  [](sim::Settings& s) { s.faults.dripGapUs = 30'000; },
                  Start::kAtNumeric,
                  {{Text("AT+GMR\r"), kAt, Text("REV: TQZ0.2.9\r\n0\r")}},
                  [](simtest::Wire& w) {
                    // The reply "REV: TQZ0.2.9\r\n0\r" is 17 bytes long, as many as the chunks
                    // expected.
                    ASSERT_EQ(w.last.size(), 17u);  // one byte per chunk
                    // Starts at 1 because each chunk's start is compared with the one before it,
                    // which must be the 30'000 us dripGapUs apart.
                    for (std::size_t i = 1; i < w.last.size(); ++i) {
                      EXPECT_EQ(w.last[i].bytes.size(), 1u);
                      EXPECT_EQ(w.last[i].startUs - w.last[i - 1].startUs, 30'000u);
                    }
                  }},
        FaultCase{"WrongSpcReply",
                  [](sim::Settings& s) { s.faults.wrongSpcReply = true; },
                  Start::kDmOffline,
                  {{DmRequest(kSpc), kDm, DmReply(Hex("41 00"))},
                   {DmRequest(simtest::NvRequest(0x26, 0x006B)), kDm, std::nullopt}},
                  [](simtest::Wire& w) { EXPECT_FALSE(w.modem.Unlocked()); }},
        FaultCase{"BadNvItem",
                  [](sim::Settings& s) { s.faults.badNvItems = {0x006B}; },
                  Start::kDmUnlocked,
                  {{DmRequest(simtest::NvRequest(0x26, 0x006B)), kDm, BadNvReply()}},
                  nullptr},
        FaultCase{"BlockRejectedOnce",
                  [](sim::Settings& s) {
                    // Block 1 is the write at 0x200, blocks being 512 bytes; with one faulty
                    // attempt it is rejected with 11 01 once and written on the retry, so blocks 0
                    // and 1 give BlocksWritten 2.
                    s.faults.blockFault = sim::BlockFault::kReject;
                    s.faults.faultyBlocks = {1};
                    s.faults.blockFaultAttempts = 1;
                  },
                  Start::kDownloader,
                  {{DlFrame(simtest::BlockWrite(0x000)), kAt, DlFrame(Hex("11 00"))},
                   {DlFrame(simtest::BlockWrite(0x200)), kAt, DlFrame(Hex("11 01"))},
                   {DlFrame(simtest::BlockWrite(0x200)), kAt, DlFrame(Hex("11 00"))}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.BlocksWritten(), 2); }},
        FaultCase{"BlockUnansweredAlways",
                  [](sim::Settings& s) {
                    // With blockFaultAttempts left as it is, both writes of block 1 go unanswered
                    // while block 2 at 0x400 is answered; block 0 is never sent, so BlocksWritten
                    // ends at 1.
                    s.faults.blockFault = sim::BlockFault::kSilent;
                    s.faults.faultyBlocks = {1};
                  },
                  Start::kDownloader,
                  {{DlFrame(simtest::BlockWrite(0x200)), kAt, Bytes{}},
                   {DlFrame(simtest::BlockWrite(0x200)), kAt, Bytes{}},
                   {DlFrame(simtest::BlockWrite(0x400)), kAt, DlFrame(Hex("11 00"))}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.BlocksWritten(), 1); }},
        FaultCase{"FcsCorruptedOnFirstReplies",
                  [](sim::Settings& s) { s.faults.corruptFcsReplies = 2; },
                  Start::kDm,
                  {{kOffline, kDm, Hex("29 01 00 30 41 7E")},
                   {kOffline, kDm, Hex("29 01 00 30 41 7E")},
                   {kOffline, kDm, Hex("29 01 00 31 40 7E")}},
                  nullptr},
        FaultCase{"ClosingUnanswered",
                  [](sim::Settings& s) { s.faults.closingUnanswered = true; },
                  Start::kDownloader,
                  {{DlFrame(Hex("0A")), kAt, Bytes{}}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.ResetCount(), 1); }},
        FaultCase{"LineNoise",
                  [](sim::Settings& s) { s.faults.noise = 1.0; },
                  Start::kAtNumeric,
                  {{Text("AT\r"), kAt, std::nullopt}},
                  [](simtest::Wire& w) {
                    // At noise 1.0 the two-byte numeric reply to AT comes as one chunk with both
                    // bytes changed, so neither matches the clean "0\r".
                    ASSERT_EQ(w.last.size(), 1u);
                    const Bytes& got = w.last[0].bytes;
                    ASSERT_EQ(got.size(), 2u);
                    EXPECT_NE(got[0], '0');
                    EXPECT_NE(got[1], '\r');
                  }},
        FaultCase{"VanishAtAt",
                  [](sim::Settings& s) { s.faults.vanish = sim::VanishPoint::kAt; },
                  Start::kAtNumeric,
                  {{Text("AT\r"), kAt, Bytes{}}, {Text("AT\r"), kAt, Bytes{}}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.State(), sim::ModemState::kGone); }},
        FaultCase{"VanishAtDm",
                  [](sim::Settings& s) { s.faults.vanish = sim::VanishPoint::kDm; },
                  Start::kDm,
                  {{kOffline, kDm, Bytes{}}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.State(), sim::ModemState::kGone); }},
        FaultCase{"VanishAtDownload",
                  [](sim::Settings& s) { s.faults.vanish = sim::VanishPoint::kDownload; },
                  Start::kDownloader,
                  {{DlFrame(simtest::BlockWrite(0)), kAt, Bytes{}}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.BlocksWritten(), 0); }},
        FaultCase{"VanishAfterBlock",
                  [](sim::Settings& s) {
                    // Blocks 0 and 1 are answered with 11 00; the modem is gone before answering
                    // block 2, which leaves BlocksWritten at 2.
                    s.faults.vanish = sim::VanishPoint::kAfterBlock;
                    s.faults.vanishAfterBlocks = 2;
                  },
                  Start::kDownloader,
                  {{DlFrame(simtest::BlockWrite(0x000)), kAt, DlFrame(Hex("11 00"))},
                   {DlFrame(simtest::BlockWrite(0x200)), kAt, DlFrame(Hex("11 00"))},
                   {DlFrame(simtest::BlockWrite(0x400)), kAt, Bytes{}}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.BlocksWritten(), 2); }},
        FaultCase{
            "ReplySilentOnceForOneCommand",
            [](sim::Settings& s) { s.faults.replyFaults = {{0x29, sim::ReplyFault::kSilent, 1}}; },
            Start::kDm,
            {{kOffline, kDm, Bytes{}}, {kOffline, kDm, DmReply(Hex("29 01 00"))}},
            nullptr},
        FaultCase{
            "ReplyWithBadFcs",
            [](sim::Settings& s) { s.faults.replyFaults = {{0x29, sim::ReplyFault::kBadFcs, 1}}; },
            Start::kDm,
            {{kOffline, kDm, Hex("29 01 00 30 41 7E")}, {kOffline, kDm, Hex("29 01 00 31 40 7E")}},
            nullptr},
        FaultCase{
            "NvWriteRefusedWithoutEcho",
            [](sim::Settings& s) {
              // kAlways refuses every NV write: the reply is 0x13 followed by the whole request,
              // framed as a DM reply, and the items stay untouched.
              s.faults.replyFaults = {{0x27, sim::ReplyFault::kRefused, sim::Faults::kAlways}};
            },
            Start::kDmUnlocked,
            {{DmRequest(simtest::NvRequest(0x27, 0x006B)), kDm,
              DmReply(Cat(Hex("13"), simtest::NvRequest(0x27, 0x006B)))}},
            [](simtest::Wire& w) {
              EXPECT_EQ(w.modem.Nv(), w.modem.OriginalNv());  // nothing written
            }},
        FaultCase{"BlockRefusedWithTheDownloadersNak",
                  [](sim::Settings& s) {
                    // A downloader refusal is the fixed frame 03 00 02 rather than an echo of the
                    // request, and the block is not counted.
                    s.faults.replyFaults = {{0x11, sim::ReplyFault::kRefused, 1}};
                  },
                  Start::kDownloader,
                  {{DlFrame(simtest::BlockWrite(0)), kAt, DlFrame(Hex("03 00 02"))}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.BlocksWritten(), 0); }},
        FaultCase{
            "ReplyWithoutEcho",
            [](sim::Settings& s) {
              // The first reply ends in FF instead of 00 and the second is normal; the modem still
              // went offline, as check confirms.
              s.faults.replyFaults = {{0x29, sim::ReplyFault::kNoEcho, 1}};
            },
            Start::kDm,
            {{kOffline, kDm, DmReply(Hex("29 01 FF"))}, {kOffline, kDm, DmReply(Hex("29 01 00"))}},
            [](simtest::Wire& w) { EXPECT_TRUE(w.modem.Offline()); }},
        FaultCase{"ReplyCutShortUnderAGoodFcs",
                  [](sim::Settings& s) {
                    // The first block write is answered with 11 alone; the retry of the same block
                    // gets 11 00, and BlocksWritten counts both writes of block 0 as 2.
                    s.faults.replyFaults = {{0x26, sim::ReplyFault::kCutShort, 1},
                                            {0x11, sim::ReplyFault::kCutShort, 1}};
                  },
                  Start::kDownloader,
                  {{DlFrame(simtest::BlockWrite(0)), kAt, DlFrame(Hex("11"))},
                   {DlFrame(simtest::BlockWrite(0)), kAt, DlFrame(Hex("11 00"))}},
                  [](simtest::Wire& w) { EXPECT_EQ(w.modem.BlocksWritten(), 2); }},
        FaultCase{"BootLongerThanTheLoaderWaits",
                  [](sim::Settings& s) { s.bootUs = 20'000'000; },
                  Start::kAtNumeric,
                  {{Text("AT$KXMODE=RESET\r"), kAt, Text("0\r")},
                   {Text("AT\r"), kAt, Bytes{}, 15'000'000},
                   {Text("AT\r"), kAt, Text("AT\r\r\nOK\r\n"), 5'000'000}},
                  nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Noise follows settings.seed: the same seed must corrupt the 20 replies identically, another seed
// differently, and either one differently from a noiseless wire.
TEST(ModemNoise, SameSeedSameCorruption) {
  auto run = [](std::uint64_t seed) {
    sim::Settings settings;
    settings.seed = seed;
    settings.faults.noise = 0.3;
    simtest::Wire wire(settings);
    Bytes all;
    // Cat returns a new buffer, so all is reassigned on each of the 20 rounds.
    for (int i = 0; i < 20; ++i) all = Cat(all, wire.At("AT+GMR\r"));
    return all;
  };
  // A default Wire has no noise, so this gives the uncorrupted replies.
  const Bytes clean = [] {
    simtest::Wire wire;
    Bytes all;
    for (int i = 0; i < 20; ++i) all = Cat(all, wire.At("AT+GMR\r"));
    return all;
  }();
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
  EXPECT_NE(run(7), clean);
}

}  // namespace
