// The command line of vkm310-modem-sim: every flag reaches its setting and is documented.
#include <gtest/gtest.h>

#include <functional>

#include "sim/options.h"

namespace {

struct FlagCase {
  const char* flag;
  std::vector<std::string> args;  // after --comdir d --port 3
  std::function<bool(const sim::ProgramOptions&)> took;
};

void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << c.flag;
}

class OptionsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(OptionsTest, FlagIsTakenAndDocumented) {
  const FlagCase& c = GetParam();
  std::vector<std::string> args = {"--comdir", "d", "--port", "3"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  sim::ProgramOptions options;
  std::string error;
  ASSERT_TRUE(sim::ParseOptions(args, options, error)) << error;
  EXPECT_TRUE(c.took(options));
  EXPECT_NE(std::string(sim::kUsage).find(std::string("  ") + c.flag + " "), std::string::npos)
      << c.flag << " is not in --help";
}

using O = const sim::ProgramOptions&;

INSTANTIATE_TEST_SUITE_P(
    Sim, OptionsTest,
    ::testing::Values(
        FlagCase{"--comdir", {}, [](O o) { return o.comdir == "d" && o.port == 3; }},
        FlagCase{"--port", {"--port=7"}, [](O o) { return o.port == 7; }},
        FlagCase{
            "--boot-ms", {"--boot-ms", "300"}, [](O o) { return o.settings.bootUs == 300'000; }},
        FlagCase{"--spc", {"--spc", "123456"}, [](O o) { return o.settings.spc == "123456"; }},
        FlagCase{"--seed", {"--seed", "42"}, [](O o) { return o.settings.seed == 42; }},
        FlagCase{"--no-pacing", {"--no-pacing"}, [](O o) { return !o.pacing; }},
        FlagCase{"--log-json", {"--log-json", "f.json"}, [](O o) { return o.logJson == "f.json"; }},
        FlagCase{"--expect-image",
                 {"--expect-image", "i.bin"},
                 [](O o) { return o.expectImage == "i.bin"; }},
        FlagCase{"--help", {"--help"}, [](O o) { return o.help; }},
        FlagCase{"--silent", {"--silent"}, [](O o) { return o.settings.faults.silent; }},
        FlagCase{"--drip-ms",
                 {"--drip-ms", "30"},
                 [](O o) { return o.settings.faults.dripGapUs == 30'000; }},
        FlagCase{
            "--wrong-spc", {"--wrong-spc"}, [](O o) { return o.settings.faults.wrongSpcReply; }},
        FlagCase{"--bad-nv",
                 {"--bad-nv", "6B,1CB"},
                 [](O o) {
                   return o.settings.faults.badNvItems == std::set<std::uint16_t>{0x6B, 0x1CB};
                 }},
        FlagCase{"--reject-blocks",
                 {"--reject-blocks", "3,10-12"},
                 [](O o) {
                   return o.settings.faults.blockFault == sim::BlockFault::kReject &&
                          o.settings.faults.faultyBlocks == std::set<std::uint32_t>{3, 10, 11, 12};
                 }},
        FlagCase{"--drop-blocks",
                 {"--drop-blocks", "0"},
                 [](O o) {
                   return o.settings.faults.blockFault == sim::BlockFault::kSilent &&
                          o.settings.faults.faultyBlocks == std::set<std::uint32_t>{0};
                 }},
        FlagCase{"--block-fault-attempts",
                 {"--block-fault-attempts", "2"},
                 [](O o) { return o.settings.faults.blockFaultAttempts == 2; }},
        FlagCase{"--corrupt-fcs",
                 {"--corrupt-fcs", "4"},
                 [](O o) { return o.settings.faults.corruptFcsReplies == 4; }},
        FlagCase{"--no-close-reply",
                 {"--no-close-reply"},
                 [](O o) { return o.settings.faults.closingUnanswered; }},
        FlagCase{
            "--noise", {"--noise", "0.25"}, [](O o) { return o.settings.faults.noise == 0.25; }},
        FlagCase{"--vanish",
                 {"--vanish", "block:5"},
                 [](O o) {
                   return o.settings.faults.vanish == sim::VanishPoint::kAfterBlock &&
                          o.settings.faults.vanishAfterBlocks == 5;
                 }},
        FlagCase{"--reply-fault",
                 {"--reply-fault", "cut-short:26:2", "--reply-fault=silent:0A"},
                 [](O o) {
                   const auto& r = o.settings.faults.replyFaults;
                   return r.size() == 2 && r[0].command == 0x26 &&
                          r[0].fault == sim::ReplyFault::kCutShort && r[0].times == 2 &&
                          r[1].command == 0x0A && r[1].fault == sim::ReplyFault::kSilent &&
                          r[1].times == sim::Faults::kAlways;
                 }},
        FlagCase{"--refuse-nv-writes",
                 {"--refuse-nv-writes", "3"},
                 [](O o) {
                   const auto& r = o.settings.faults.replyFaults;
                   return r.size() == 1 && r[0].command == 0x27 &&
                          r[0].fault == sim::ReplyFault::kRefused && r[0].times == 3;
                 }}),
    [](const auto& info) {
      std::string name;
      for (char ch : std::string(info.param.flag)) {
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
      }
      return name;
    });

struct BadArgsCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const BadArgsCase& c, std::ostream* os) {
  *os << c.name;
}

class BadOptionsTest : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(BadOptionsTest, Refused) {
  sim::ProgramOptions options;
  std::string error;
  EXPECT_FALSE(sim::ParseOptions(GetParam().args, options, error));
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sim, BadOptionsTest,
    ::testing::Values(
        BadArgsCase{"NoPort", {"--comdir", "d"}},
        BadArgsCase{"PortOutOfRange", {"--comdir", "d", "--port", "0"}},
        BadArgsCase{"UnknownFlag", {"--comdir", "d", "--port", "1", "--fast"}},
        BadArgsCase{"MissingValue", {"--comdir", "d", "--port"}},
        BadArgsCase{"SpcNotSixDigits", {"--comdir", "d", "--port", "1", "--spc", "12a"}},
        BadArgsCase{"NoiseAboveOne", {"--comdir", "d", "--port", "1", "--noise", "2"}},
        BadArgsCase{"BadVanishPoint", {"--comdir", "d", "--port", "1", "--vanish", "later"}},
        BadArgsCase{"BadBlockRange", {"--comdir", "d", "--port", "1", "--reject-blocks", "9-3"}},
        BadArgsCase{"UnknownReplyFault",
                    {"--comdir", "d", "--port", "1", "--reply-fault", "garbled:26"}},
        BadArgsCase{"ReplyFaultCommandNotHex",
                    {"--comdir", "d", "--port", "1", "--reply-fault", "silent:1G"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
