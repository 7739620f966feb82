// vkm310-loader's command line: --help and --version print and end the program with 0, any
// other argument is refused with a usage line and 2, and the arguments of a run reach its
// options.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// What one parse left behind: the status returned, the options as the parser filled them, and the
// texts written to the two streams.
struct Parsed {
  int status = 0;
  app::Options options;
  std::string out;
  std::string err;
};

// Runs the parser on the program name followed by args, as argv would reach main, and captures
// what it wrote to stdout and stderr.
Parsed Parse(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"vkm310-loader"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  Parsed parsed;
  parsed.options.run = true;  // a refusal must clear it
  // Not a valid port, so a run that names no port is seen to reset it to the 0 that Run's default
  // expects.
  parsed.options.port = -1;
  parsed.status =
      app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, parsed.options);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

// What a run's options hold.
struct Run {
  // The defaults are what a run must give when it is not told otherwise: port 0 when no port is
  // named, each switch off.
  int port = 0;
  bool json = false;
  bool recover = false;
  bool yes = false;
};

// One row: the arguments after the program name, the status expected, a text that stdout and
// stderr must each contain, whether a run is expected, and what that run's options hold.
struct CommandLineCase {
  const char* name;
  std::vector<const char*> args;
  int status;
  const char* out;  // the output holds this text
  const char* err;
  bool run = false;
  Run expected{};
};

// Lets gtest name a failing row by its name instead of dumping its bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, RunsPrintsOrRefuses) {
  const CommandLineCase& c = GetParam();
  const Parsed parsed = Parse(c.args);
  EXPECT_EQ(parsed.status, c.status);
  EXPECT_EQ(parsed.options.run, c.run);
  // An empty expected text is found at position 0 of any output, so these two checks bind only the
  // rows that name a text.
  EXPECT_NE(parsed.out.find(c.out), std::string::npos) << parsed.out;
  EXPECT_NE(parsed.err.find(c.err), std::string::npos) << parsed.err;
  // The options are compared only for runs: after --help, --version or a refusal there is nothing
  // in them to check.
  if (!c.run) return;
  EXPECT_EQ(parsed.options.port, c.expected.port);
  EXPECT_EQ(parsed.options.json, c.expected.json);
  EXPECT_EQ(parsed.options.recover, c.expected.recover);
  EXPECT_EQ(parsed.options.yes, c.expected.yes);
}

// Each row's name becomes its test's suffix, so names must stay unique. The rows show that -y is
// taken without --recover, while --backup and --unverified-modem are refused unless --recover
// comes with them, and --recover with a backup path that does not exist is refused too.
INSTANTIATE_TEST_SUITE_P(
    App, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"NoArguments", {}, 0, "", "", true},
        CommandLineCase{"Help", {"--help"}, 0, "Exit status", ""},
        CommandLineCase{"HelpNamesJsonAndYes", {"--help"}, 0, "--json", ""},
        CommandLineCase{"ShortHelp", {"-h"}, 0, "--version", ""},
        CommandLineCase{
            "Version", {"--version"}, 0, "vkm310-loader 1.0.0.1\ncarried firmware TQZ0.3.7", ""},
        CommandLineCase{"Port", {"--port", "3"}, 0, "", "", true, {.port = 3}},
        CommandLineCase{"Json", {"--json"}, 0, "", "", true, {.json = true}},
        CommandLineCase{"PortJsonYes",
                        {"--port", "42", "--json", "--yes"},
                        0,
                        "",
                        "",
                        true,
                        {.port = 42, .json = true, .yes = true}},
        CommandLineCase{"YesWithoutRecover", {"-y"}, 0, "", "", true, {.yes = true}},
        CommandLineCase{
            "Recover", {"--recover", "--yes"}, 0, "", "", true, {.recover = true, .yes = true}},
        CommandLineCase{"RecoverJson",
                        {"--recover", "--port", "7", "--json", "--yes"},
                        0,
                        "",
                        "",
                        true,
                        {.port = 7, .json = true, .recover = true, .yes = true}},
        CommandLineCase{"UnknownFlag", {"--baud", "3"}, 2, "", "usage: vkm310-loader"},
        CommandLineCase{"BackupWithoutRecover", {"--backup", "/dev/null"}, 2, "", "usage:"},
        CommandLineCase{"UnverifiedWithoutRecover", {"--unverified-modem"}, 2, "", "usage:"},
        CommandLineCase{"RecoverFromMissingBackup",
                        {"--recover", "--backup", "/no/such/backup.tmp"},
                        2,
                        "",
                        "usage:"},
        CommandLineCase{"Positional", {"COM1"}, 2, "", "usage: vkm310-loader"},
        CommandLineCase{"QtOption", {"-platform", "offscreen"}, 2, "", "usage:"}),
    [](const auto& info) { return std::string(info.param.name); });

// --port N: COM1 to COM99, the number in plain decimal; anything else is refused with 2 before
// a port is opened (CLI11 alone would read 010 as octal 8 and 0x2A as 42).
struct PortCase {
  const char* name;
  const char* text;
  int port;  // 0: refused
};

void PrintTo(const PortCase& c, std::ostream* os) {
  *os << c.name;
}

class PortOptionTest : public ::testing::TestWithParam<PortCase> {};

// Each text is tried twice, alone and with --recover, so that both kinds of run read --port by the
// same rule.
TEST_P(PortOptionTest, TakesOneToNinetyNine) {
  const PortCase& c = GetParam();
  for (const char* recover : {"", "--recover"}) {
    std::vector<const char*> args = {"--port", c.text};
    // The empty entry marks the pass without --recover and is never itself passed as an argument.
    if (*recover != '\0') args.push_back(recover);
    const Parsed parsed = Parse(args);
    if (c.port != 0) {
      EXPECT_EQ(parsed.status, 0) << parsed.err;
      EXPECT_TRUE(parsed.options.run);
      EXPECT_EQ(parsed.options.port, c.port);
    } else {
      EXPECT_EQ(parsed.status, 2);
      EXPECT_FALSE(parsed.options.run);
      EXPECT_NE(parsed.err.find("usage: vkm310-loader"), std::string::npos) << parsed.err;
    }
  }
}

// For example, 07 is refused for its leading zero although it would read as 7, 100 and 255 fall
// outside 1 to 99, and -1, +5, 4x, 3.5, a leading space, COM3 and an empty text are refused as no
// plain decimal.
INSTANTIATE_TEST_SUITE_P(
    App, PortOptionTest,
    ::testing::Values(PortCase{"One", "1", 1}, PortCase{"Nine", "9", 9}, PortCase{"Ten", "10", 10},
                      PortCase{"FortyTwo", "42", 42}, PortCase{"NinetyNine", "99", 99},
                      PortCase{"Zero", "0", 0}, PortCase{"Hundred", "100", 0},
                      PortCase{"Byte", "255", 0}, PortCase{"Negative", "-1", 0},
                      PortCase{"Plus", "+5", 0}, PortCase{"LeadingZeroOctal", "010", 0},
                      PortCase{"LeadingZero", "07", 0}, PortCase{"Hex", "0x2A", 0},
                      PortCase{"TrailingLetter", "4x", 0}, PortCase{"Fraction", "3.5", 0},
                      PortCase{"LeadingSpace", " 7", 0}, PortCase{"PortName", "COM3", 0},
                      PortCase{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
