// vkm310-modem-sim as the tests and benchmarks start it (VirtualModemProcess): each typed field
// of its options reaches the setting it names through the program's own command line, a field
// left alone changes nothing; a program that refuses its flags is never taken for a ready modem;
// a stopped modem gives its summary and its exit status.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/options.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

// Pairs options as a test would set them with a predicate over what the program's own parser makes
// of the command line built from them; `took` is true when the setting arrived.
struct FieldCase {
  const char* name;
  VirtualModemOptions options;  // the COM folder is set by the test
  std::function<bool(const sim::ProgramOptions&)> took;
};

// Lets googletest show a case by its name, since the options and the std::function cannot be
// printed.
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.name;
}

class VirtualModemFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(VirtualModemFieldTest, ReachesItsSettingThroughTheCommandLine) {
  VirtualModemOptions options = GetParam().options;
  // Every case gets the same folder so the round trip of comdir is checked too; nothing is
  // started, so the folder need not exist.
  options.comdir = "/com";
  // Only builds the argument vector, with the program's path first, and starts no process.
  const std::vector<std::string> argv = VirtualModemProcess::CommandLine(options);
  ASSERT_FALSE(argv.empty());
  EXPECT_NE(argv.front().find("vkm310-modem-sim"), std::string::npos) << argv.front();
  sim::ProgramOptions parsed;
  std::string error;
  // The path is dropped because the parser takes only the flags; a false result means the program
  // itself would refuse this command line, with the reason in `error`.
  ASSERT_TRUE(sim::ParseOptions({argv.begin() + 1, argv.end()}, parsed, error)) << error;
  EXPECT_EQ(parsed.comdir, "/com");
  EXPECT_TRUE(GetParam().took(parsed));
}

using Options = sim::ProgramOptions;
// Default Settings give the values the Untouched case compares against, so its expectation follows
// the program's defaults instead of repeating their numbers.
const sim::Settings kDefaults;

INSTANTIATE_TEST_SUITE_P(
    Sim, VirtualModemFieldTest,
    ::testing::Values(
        FieldCase{"Untouched",
                  {},
                  [](const Options& o) {
                    const sim::Settings& s = o.settings;
                    // With nothing set, no flag may change anything: port 1, pacing on, no images,
                    // no serial, the default seed and boot time, and no fault of any kind.
                    return o.port == 1 && o.pacing && o.expectImage.empty() &&
                           o.flashImage.empty() && s.nvSeed == kDefaults.nvSeed &&
                           s.serial.empty() && !s.noSerial && !s.startInDownloader &&
                           !s.bootAnyImage && s.bootUs == kDefaults.bootUs && !s.faults.silent &&
                           !s.faults.wrongSpcReply &&
                           s.faults.blockFault == sim::BlockFault::kNone &&
                           s.faults.vanish == sim::VanishPoint::kNever &&
                           s.faults.replyFaults.empty();
                  }},
        FieldCase{"Port", {.port = 7}, [](const Options& o) { return o.port == 7; }},
        FieldCase{
            "NvSeedZero", {.nvSeed = 0}, [](const Options& o) { return o.settings.nvSeed == 0; }},
        FieldCase{"Serial",
                  {.serial = "A0B1C2"},
                  [](const Options& o) { return o.settings.serial == "A0B1C2"; }},
        FieldCase{
            "NoSerial", {.noSerial = true}, [](const Options& o) { return o.settings.noSerial; }},
        FieldCase{"ExpectImage",
                  {.expectImage = "/images/new.bin"},
                  [](const Options& o) { return o.expectImage == "/images/new.bin"; }},
        FieldCase{"RefuseNvWrites",
                  {.refuseNvWrites = 2},
                  [](const Options& o) {
                    // refuseNvWrites of 2 must become exactly one reply rule: command 0x27, the NV
                    // write, refused two times.
                    const auto& rules = o.settings.faults.replyFaults;
                    return rules.size() == 1 && rules[0].command == 0x27 &&
                           rules[0].fault == sim::ReplyFault::kRefused && rules[0].times == 2;
                  }},
        FieldCase{"StartInDownloader",
                  {.startInDownloader = true},
                  [](const Options& o) { return o.settings.startInDownloader; }},
        FieldCase{"FlashImage",
                  {.flashImage = "/images/current.bin"},
                  [](const Options& o) { return o.flashImage == "/images/current.bin"; }},
        FieldCase{"BootAnyImage",
                  {.bootAnyImage = true},
                  [](const Options& o) { return o.settings.bootAnyImage; }},
        FieldCase{"RejectBlocks",
                  {.rejectBlocks = "3,10-11"},
                  [](const Options& o) {
                    // The list is split on commas and a range counts both ends, so "3,10-11" gives
                    // the blocks 3, 10 and 11.
                    const sim::Faults& f = o.settings.faults;
                    return f.blockFault == sim::BlockFault::kReject &&
                           f.faultyBlocks == std::set<std::uint32_t>{3, 10, 11};
                  }},
        FieldCase{"Vanish",
                  {.vanish = "block:4"},
                  [](const Options& o) {
                    // "block:4" must select the vanish point after a number of blocks and carry
                    // the count 4.
                    return o.settings.faults.vanish == sim::VanishPoint::kAfterBlock &&
                           o.settings.faults.vanishAfterBlocks == 4;
                  }},
        FieldCase{
            "Silent", {.silent = true}, [](const Options& o) { return o.settings.faults.silent; }},
        FieldCase{"WrongSpc",
                  {.wrongSpc = true},
                  [](const Options& o) { return o.settings.faults.wrongSpcReply; }},
        FieldCase{
            "BootMsZero", {.bootMs = 0}, [](const Options& o) { return o.settings.bootUs == 0; }},
        FieldCase{"NoPacing", {.noPacing = true}, [](const Options& o) { return !o.pacing; }},
        // The extra flags come last: a later flag replaces an earlier one.
        FieldCase{"ExtraArgs",
                  {.bootMs = 100, .extraArgs = {"--drip-ms", "3", "--boot-ms", "7"}},
                  [](const Options& o) {
                    // The extra flags follow the typed ones, so --boot-ms 7 replaces the 100 from
                    // bootMs: 7 ms becomes 7000 µs, not 100000, and --drip-ms 3 becomes a 3000 µs
                    // gap.
                    return o.settings.faults.dripGapUs == 3000 && o.settings.bootUs == 7000;
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The program itself on a pseudo-terminal: about a second of real time.
class VirtualModemProcessTest : public ::testing::Test {
 protected:
  // A failed assertion in SetUp ends the test before its body runs.
  void SetUp() override { ASSERT_TRUE(m_folders.Made()); }
  ProgramFolders m_folders;
};

TEST_F(VirtualModemProcessTest, RefusedFlagsAreNoReadyModem) {
  // The unknown flag makes the program refuse its command line, so waiting for readiness must fail
  // and its output must point to --help.
  VirtualModemProcess sim({.comdir = m_folders.Com(), .extraArgs = {"--no-such-flag"}});
  EXPECT_FALSE(sim.WaitUntilReady()) << sim.Output();
  EXPECT_NE(sim.Output().find("(see --help)"), std::string::npos) << sim.Output();
}

TEST_F(VirtualModemProcessTest, StoppedModemGivesItsSummaryAndStatus) {
  VirtualModemProcess sim({.comdir = m_folders.Com(), .port = 4, .nvSeed = 7});
  ASSERT_TRUE(sim.WaitUntilReady()) << sim.Output();
  // Before the stop there is no summary yet.
  EXPECT_EQ(sim.Summary(), "");
  // Stop returns the summary the program gave on ending; it must begin at its header and carry the
  // seed passed in.
  const std::string summary = sim.Stop();
  EXPECT_EQ(summary.rfind("summary\n", 0), 0u) << summary;
  EXPECT_NE(summary.find("  NV seed: 7\n"), std::string::npos) << summary;
  // A normal stop ends the program with status 0.
  EXPECT_EQ(sim.ExitStatus(), 0) << sim.Output();
}

}  // namespace
