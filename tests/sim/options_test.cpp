// The command line of vkm310-modem-sim: every flag reaches its setting and is documented.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "sim/options.h"

namespace {

// One flag per case: flag is the text looked for in --help and the manual page, and args are
// appended to a command line that already parses.
struct FlagCase {
  const char* flag;
  std::vector<std::string> args;  // after --comdir d --port 3
  // True when the parsed options hold the value the flag was given, in the field it belongs to.
  std::function<bool(const sim::ProgramOptions&)> took;
};

// Test names and failure output show only the flag, not the argument vector.
void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << c.flag;
}

class OptionsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(OptionsTest, FlagIsTakenAndDocumented) {
  const FlagCase& c = GetParam();
  // --comdir and --port come first because a command line without a port is refused, as the NoPort
  // case below checks.
  std::vector<std::string> args = {"--comdir", "d", "--port", "3"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  sim::ProgramOptions options;
  std::string error;
  // ASSERT stops the test on a parse failure, so took never inspects half-filled options; the
  // parser's error text is printed.
  ASSERT_TRUE(sim::ParseOptions(args, options, error)) << error;
  EXPECT_TRUE(c.took(options));
  // Two spaces before and one space after: "  --serial " cannot be matched by the line for "
  // --serial-form ", so each flag must have its own entry.
  EXPECT_NE(sim::Usage().find(std::string("  ") + c.flag + " "), std::string::npos)
      << c.flag << " is not in --help";
}

// The manual page, from the source tree this test is built from.
std::string ManualPage() {
  // The macro names the page's path; if the file cannot be opened the stream yields nothing and
  // the empty result is caught by the ASSERT in the test below.
  std::ifstream file(VKM_SIM_MAN_PAGE);
  // istreambuf_iterator reads every byte, whitespace included, up to the default-constructed end
  // iterator.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A flag as roff writes it, every '-' a minus sign: "\-\-no\-pacing".
std::string Roff(const std::string& flag) {
  std::string out;
  // Every other character is copied as it is, so the search below matches the escaped text the
  // page contains.
  for (char ch : flag) out += ch == '-' ? std::string("\\-") : std::string(1, ch);
  return out;
}

// The manual page gives the flag a paragraph of its own, among the options or among the faults
// as --help groups it.
TEST_P(OptionsTest, ManualPageDocumentsFlagUnderItsHeading) {
  const std::string flag = GetParam().flag;
  const std::string usage = sim::Usage();
  // --help lists the ordinary options first and the faults after the "Faults:" heading, so the
  // position of the flag's line tells which group it belongs to.
  const std::size_t faults = usage.find("\nFaults:\n");
  ASSERT_NE(faults, std::string::npos);
  // A flag absent from --help gives npos, which compares greater and sends the search to FAULTS;
  // the first test already reports such a flag as missing from --help.
  const bool isFault = usage.find("  " + flag + " ") > faults;

  const std::string page = ManualPage();
  ASSERT_FALSE(page.empty()) << "docs/man/vkm310-modem-sim.1 not found";
  // Both headings are searched with their surrounding newlines so that text which only mentions
  // OPTIONS or FAULTS does not count as the heading.
  const std::size_t start = page.find(isFault ? "\n.SH FAULTS\n" : "\n.SH OPTIONS\n");
  ASSERT_NE(start, std::string::npos);
  // Searching from start + 1 skips the section's own heading; for the last section find returns
  // npos and substr then runs to the page's end.
  const std::string section = page.substr(start, page.find("\n.SH ", start + 1) - start);
  const std::string roff = Roff(flag);
  bool found = false;
  // Each paragraph opens with .TP and then the flag in bold (.B) or in bold-italic alternation
  // (.BI, used when a value follows).
  for (const char* font : {"\n.TP\n.B ", "\n.TP\n.BI "}) {
    // A space after the flag means an argument follows on the same line; a newline means the flag
    // stands alone.
    for (const char* after : {" ", "\n"}) {
      // |= keeps a hit from any of the four combinations of font and ending.
      found |= section.find(font + roff + after) != std::string::npos;
    }
  }
  EXPECT_TRUE(found) << flag << " has no paragraph under " << (isFault ? "FAULTS" : "OPTIONS");
}

using O = const sim::ProgramOptions&;

// Every case's args assume the leading --comdir d --port 3; the --comdir case adds nothing and
// checks those two values.
INSTANTIATE_TEST_SUITE_P(
    Sim, OptionsTest,
    ::testing::Values(
        FlagCase{"--comdir", {}, [](O o) { return o.comdir == "d" && o.port == 3; }},
        FlagCase{"--port", {"--port=7"}, [](O o) { return o.port == 7; }},
        FlagCase{
            "--boot-ms", {"--boot-ms", "300"}, [](O o) { return o.settings.bootUs == 300'000; }},
        FlagCase{"--spc", {"--spc", "123456"}, [](O o) { return o.settings.spc == "123456"; }},
        FlagCase{"--seed", {"--seed", "42"}, [](O o) { return o.settings.seed == 42; }},
        FlagCase{"--nv-seed", {"--nv-seed", "4"}, [](O o) { return o.settings.nvSeed == 4; }},
        FlagCase{"--start-in-downloader",
                 {"--start-in-downloader"},
                 [](O o) { return o.settings.startInDownloader; }},
        FlagCase{"--serial",
                 {"--serial", "+GSN 12ab"},
                 [](O o) { return o.settings.serial == "+GSN 12ab" && !o.settings.noSerial; }},
        FlagCase{"--serial-form",
                 {"--serial-form", "hex"},
                 [](O o) { return o.settings.serialForm == sim::SerialForm::kHex; }},
        FlagCase{"--no-serial", {"--no-serial"}, [](O o) { return o.settings.noSerial; }},
        FlagCase{
            "--boot-any-image", {"--boot-any-image"}, [](O o) { return o.settings.bootAnyImage; }},
        FlagCase{"--no-pacing", {"--no-pacing"}, [](O o) { return !o.pacing; }},
        FlagCase{"--log-json", {"--log-json", "f.json"}, [](O o) { return o.logJson == "f.json"; }},
        FlagCase{"--expect-image",
                 {"--expect-image", "i.bin"},
                 [](O o) { return o.expectImage == "i.bin"; }},
        FlagCase{"--flash-image",
                 {"--flash-image", "current.bin"},
                 [](O o) { return o.flashImage == "current.bin"; }},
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
                   // Item numbers are read as hex and comma-separated: "6B,1CB" gives 0x6B and
                   // 0x1CB.
                   return o.settings.faults.badNvItems == std::set<std::uint16_t>{0x6B, 0x1CB};
                 }},
        FlagCase{"--reject-blocks",
                 {"--reject-blocks", "3,10-12"},
                 [](O o) {
                   // Block numbers are decimal and a range includes both ends: "3,10-12" gives 3,
                   // 10, 11 and 12, and the flag also sets the fault to kReject.
                   return o.settings.faults.blockFault == sim::BlockFault::kReject &&
                          o.settings.faults.faultyBlocks == std::set<std::uint32_t>{3, 10, 11, 12};
                 }},
        FlagCase{"--drop-blocks",
                 {"--drop-blocks", "0"},
                 [](O o) {
                   // --drop-blocks fills the same block set as --reject-blocks but sets kSilent,
                   // so the flag given last picks the fault.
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
                   // "block:5" gives a vanish point and a count: the kind before the colon, the
                   // block count after it.
                   return o.settings.faults.vanish == sim::VanishPoint::kAfterBlock &&
                          o.settings.faults.vanishAfterBlocks == 5;
                 }},
        FlagCase{"--reply-fault",
                 {"--reply-fault", "cut-short:26:2", "--reply-fault=silent:0A"},
                 [](O o) {
                   // Each --reply-fault appends one rule, in command-line order, written as
                   // fault:command[:times] with the command in hex; with no times given the rule
                   // holds kAlways, and both the spaced and the "=" forms are taken.
                   const auto& r = o.settings.faults.replyFaults;
                   return r.size() == 2 && r[0].command == 0x26 &&
                          r[0].fault == sim::ReplyFault::kCutShort && r[0].times == 2 &&
                          r[1].command == 0x0A && r[1].fault == sim::ReplyFault::kSilent &&
                          r[1].times == sim::Faults::kAlways;
                 }},
        FlagCase{"--refuse-nv-writes",
                 {"--refuse-nv-writes", "3"},
                 [](O o) {
                   // --refuse-nv-writes N appends the same kind of rule as --reply-fault: kRefused
                   // on command 0x27, N times.
                   const auto& r = o.settings.faults.replyFaults;
                   return r.size() == 1 && r[0].command == 0x27 &&
                          r[0].fault == sim::ReplyFault::kRefused && r[0].times == 3;
                 }}),
    [](const auto& info) {
      // gtest names accept only letters, digits and underscores, so every dash is dropped:
      // "--no-close-reply" becomes "noclosereply".
      std::string name;
      for (char ch : std::string(info.param.flag)) {
        // The cast to unsigned char keeps isalnum defined for any byte value.
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
      }
      return name;
    });

// Command lines whose flags work together, or whose values take a form worth holding to.
struct FormCase {
  // A whole command line, not appended to a base one, so cases such as HelpAlone can leave out
  // --comdir and --port.
  const char* name;
  std::vector<std::string> args;
  std::function<bool(const sim::ProgramOptions&)> took;
};

void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.name;
}

class OptionFormsTest : public ::testing::TestWithParam<FormCase> {};

// took runs only after the parse has succeeded, as in the flag test.
TEST_P(OptionFormsTest, Taken) {
  sim::ProgramOptions options;
  std::string error;
  ASSERT_TRUE(sim::ParseOptions(GetParam().args, options, error)) << error;
  EXPECT_TRUE(GetParam().took(options));
}

// A refused NV write and a silent one, for request 27 (NV write): the first rule given strikes
// first, whichever flag gave it.
bool RulesFor27(O o, sim::ReplyFault first, int firstTimes, sim::ReplyFault second) {
  // Exactly two rules, both for 0x27: the first is checked by fault and count, the second by fault
  // only.
  const auto& r = o.settings.faults.replyFaults;
  return r.size() == 2 && r[0].command == 0x27 && r[0].fault == first && r[0].times == firstTimes &&
         r[1].command == 0x27 && r[1].fault == second;
}

// Values are read as written: "010" is decimal ten, only the first "=" splits a flag from its
// value, and a repeated --serial-form keeps the last one given.
INSTANTIATE_TEST_SUITE_P(
    Sim, OptionFormsTest,
    ::testing::Values(
        FormCase{"HelpAlone", {"--help"}, [](O o) { return o.help; }},
        FormCase{"PortWithLeadingZeroIsDecimal",
                 {"--comdir", "d", "--port", "010"},
                 [](O o) { return o.port == 10; }},
        FormCase{"EqualsSignInValue",
                 {"--comdir=a=b", "--port", "3"},
                 [](O o) { return o.comdir == "a=b"; }},
        FormCase{"SerialFormsEachTaken",
                 {"--comdir", "d", "--port", "3", "--serial-form", "label", "--serial-form=plain"},
                 [](O o) { return o.settings.serialForm == sim::SerialForm::kPlain; }},
        FormCase{"SerialOfSixtyFourCharacters",
                 {"--comdir", "d", "--port", "3", "--serial", std::string(64, '7')},
                 [](O o) { return o.settings.serial == std::string(64, '7'); }},
        // The last of --serial and --no-serial given says whether the modem tells one.
        FormCase{"SerialAfterNoSerial",
                 {"--comdir", "d", "--port", "3", "--no-serial", "--serial", "42"},
                 [](O o) { return o.settings.serial == "42" && !o.settings.noSerial; }},
        FormCase{"NoSerialAfterSerial",
                 {"--comdir", "d", "--port", "3", "--serial", "42", "--no-serial"},
                 [](O o) { return o.settings.noSerial; }},
        FormCase{"NvListsAddUp",
                 {"--comdir", "d", "--port", "3", "--bad-nv", "6B", "--bad-nv=1C0-1C2"},
                 [](O o) {
                   // Repeated --bad-nv lists join into one set; "1C0-1C2" adds 0x1C0, 0x1C1 and
                   // 0x1C2 to the earlier 0x6B.
                   return o.settings.faults.badNvItems ==
                          std::set<std::uint16_t>{0x6B, 0x1C0, 0x1C1, 0x1C2};
                 }},
        FormCase{"RefusedNvWritesBeforeSilentRule",
                 {"--comdir", "d", "--port", "3", "--refuse-nv-writes", "2", "--reply-fault",
                  "silent:27"},
                 [](O o) {
                   // --refuse-nv-writes came first on this command line, so its rule is first in
                   // the list.
                   return RulesFor27(o, sim::ReplyFault::kRefused, 2, sim::ReplyFault::kSilent);
                 }},
        FormCase{"SilentRuleBeforeRefusedNvWrites",
                 {"--comdir", "d", "--port", "3", "--reply-fault", "silent:27:1",
                  "--refuse-nv-writes", "2"},
                 [](O o) {
                   // The same two rules in the other order: the order of the flags decides, not
                   // their kind.
                   return RulesFor27(o, sim::ReplyFault::kSilent, 1, sim::ReplyFault::kRefused);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A command line the parser must refuse; no expected options, since only the refusal and its
// message are checked.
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
  // The parser must return false and also explain why; the options it may have filled are not
  // looked at.
  EXPECT_FALSE(sim::ParseOptions(GetParam().args, options, error));
  EXPECT_FALSE(error.empty());
}

// The limits set here: a serial of 65 characters is refused where 64 is taken, "0x10" is refused
// as a port, an empty value after "=" does not take the next argument, a switch refuses any value,
// and --help does not excuse an unknown flag.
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
                    {"--comdir", "d", "--port", "1", "--reply-fault", "silent:1G"}},
        BadArgsCase{"ReplyFaultZeroTimes",
                    {"--comdir", "d", "--port", "1", "--reply-fault", "silent:26:0"}},
        BadArgsCase{"PortNotDecimal", {"--comdir", "d", "--port", "0x10"}},
        BadArgsCase{"SeedNegative", {"--comdir", "d", "--port", "1", "--seed", "-1"}},
        BadArgsCase{"NvSeedNotANumber", {"--comdir", "d", "--port", "1", "--nv-seed", "4x"}},
        BadArgsCase{"NvItemAboveFFFF", {"--comdir", "d", "--port", "1", "--bad-nv", "10000"}},
        BadArgsCase{"BlockSpanTooWide",
                    {"--comdir", "d", "--port", "1", "--reject-blocks", "0-8193"}},
        BadArgsCase{"SwitchGivenValue", {"--comdir", "d", "--port", "1", "--no-pacing=false"}},
        BadArgsCase{"EmptyValueTakesNotTheNext",
                    {"--comdir", "d", "--port", "1", "--log-json=", "--silent"}},
        BadArgsCase{"SerialTooLong",
                    {"--comdir", "d", "--port", "1", "--serial", std::string(65, '7')}},
        BadArgsCase{"SerialWithControlByte",
                    {"--comdir", "d", "--port", "1", "--serial", "12\t34"}},
        BadArgsCase{"SerialNotAscii",
                    {"--comdir", "d", "--port", "1", "--serial",
                     "12\xC3\xA9"
                     "34"}},
        BadArgsCase{"UnknownSerialForm",
                    {"--comdir", "d", "--port", "1", "--serial-form", "decimal"}},
        // An erased flash and one holding an image: the modem cannot start as both.
        BadArgsCase{"FlashImageAndStartInDownloader",
                    {"--comdir", "d", "--port", "1", "--start-in-downloader", "--flash-image",
                     "current.bin"}},
        BadArgsCase{"StrayArgument", {"--comdir", "d", "--port", "1", "extra"}},
        BadArgsCase{"HelpWithUnknownFlag", {"--help", "--fast"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
