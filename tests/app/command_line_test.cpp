// vkm310-loader's command line: --help and --version print and end the program with 0, any
// other argument is refused with a usage line and 2, and no argument runs the loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace {

struct CommandLineCase {
  const char* name;
  std::vector<const char*> args;
  bool run;
  int status;
  const char* out;  // the output holds this text
  const char* err;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, HelpVersionOrRefusal) {
  const CommandLineCase& c = GetParam();
  std::vector<const char*> argv = {"vkm310-loader"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::ostringstream out;
  std::ostringstream err;
  app::Options options;
  options.run = !c.run;
  EXPECT_EQ(app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, options),
            c.status);
  EXPECT_EQ(options.run, c.run);
  // Only a run that names its port probes that one alone.
  const bool named = c.args.size() == 2 && std::string(c.args[0]) == "--port" && c.run;
  EXPECT_EQ(options.port, named ? std::stoi(c.args[1]) : 0);
  const bool recover = c.run && std::find(c.args.begin(), c.args.end(),
                                          std::string_view("--recover")) != c.args.end();
  EXPECT_EQ(options.recover, recover);
  EXPECT_EQ(options.yes, recover);
  EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
  EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    App, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"NoArguments", {}, true, 0, "", ""},
        CommandLineCase{"Help", {"--help"}, false, 0, "Exit status", ""},
        CommandLineCase{"ShortHelp", {"-h"}, false, 0, "--version", ""},
        CommandLineCase{"Version",
                        {"--version"},
                        false,
                        0,
                        "vkm310-loader 1.0.0.1\ncarried firmware TQZ0.3.7",
                        ""},
        CommandLineCase{"Port", {"--port", "3"}, true, 0, "", ""},
        CommandLineCase{"PortOutOfRange", {"--port", "10"}, false, 2, "", "usage: vkm310-loader"},
        CommandLineCase{"PortZero", {"--port", "0"}, false, 2, "", "usage: vkm310-loader"},
        CommandLineCase{"PortNotANumber", {"--port", "COM3"}, false, 2, "", "usage:"},
        CommandLineCase{"UnknownFlag", {"--baud", "3"}, false, 2, "", "usage: vkm310-loader"},
        CommandLineCase{"Recover", {"--recover", "--yes"}, true, 0, "", ""},
        CommandLineCase{"YesWithoutRecover", {"--yes"}, false, 2, "", "usage: vkm310-loader"},
        CommandLineCase{"BackupWithoutRecover", {"--backup", "/dev/null"}, false, 2, "", "usage:"},
        CommandLineCase{"RecoverFromMissingBackup",
                        {"--recover", "--backup", "/no/such/backup.tmp"},
                        false,
                        2,
                        "",
                        "usage:"},
        CommandLineCase{"Positional", {"COM1"}, false, 2, "", "usage: vkm310-loader"},
        CommandLineCase{"QtOption", {"-platform", "offscreen"}, false, 2, "", "usage:"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
