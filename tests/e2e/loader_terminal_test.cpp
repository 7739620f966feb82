// vkm310-loader's terminal front-end as a real process against vkm310-modem-sim on a
// pseudo-terminal, driven through its standard input as a technician or a script would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

namespace fs = std::filesystem;

class LoaderTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folders.Made()); }
  void TearDown() override {
    m_loader.reset();
    if (m_sim) StopSim();
  }

  void StartSim(int port = 5) {
    m_sim = std::make_unique<VirtualModemProcess>(VirtualModemOptions{
        .comdir = m_folders.Com(), .port = port, .expectImage = VKM_IMAGE_FILE});
    ASSERT_TRUE(m_sim->WaitUntilReady()) << m_sim->Output();
  }
  // The modem's log and summary; the modem is gone afterwards.
  std::string StopSim() {
    m_sim->Stop();
    const std::string log = m_sim->Output();
    m_sim.reset();
    return log;
  }

  ChildProcess& StartLoader(const std::vector<std::string>& args = {},
                            Console console = Console::kPipes) {
    std::vector<std::string> argv = {VKM_LOADER_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    m_loader = std::make_unique<ChildProcess>(argv, m_folders.Env(), console);
    return *m_loader;
  }
  std::string BackupPath() const { return m_folders.BackupPath(); }

  ProgramFolders m_folders;
  std::unique_ptr<VirtualModemProcess> m_sim;
  std::unique_ptr<ChildProcess> m_loader;
};

TEST_F(LoaderTerminalTest, DiscoveryFindsTheModemOnCom5AndEndOfInputEndsTheProgram) {
  StartSim();
  ChildProcess& loader = StartLoader();
  ASSERT_TRUE(loader.WaitFor("Accept", 5000)) << loader.Output();
  loader.Write("a\n");
  ASSERT_TRUE(loader.WaitFor("Ready to DOWNLOAD ...", 20000)) << loader.Output();
  EXPECT_TRUE(loader.WaitFor("From: TQZ0.2.9", 2000)) << loader.Output();
  loader.CloseInput();
  EXPECT_EQ(loader.Wait(10000), 1) << loader.Output();
  const std::string log = StopSim();
  EXPECT_NE(log.find("port closed"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(BackupPath()));
}

// A port of two digits named with --port: the name COM42 reaches the port layer and the
// modem's link in the COM folder.
TEST_F(LoaderTerminalTest, DiscoveryFindsTheModemOnComFortyTwoNamedWithPort) {
  StartSim(42);
  ChildProcess& loader = StartLoader({"--port", "42"});
  ASSERT_TRUE(loader.WaitFor("Accept", 5000)) << loader.Output();
  loader.Write("a\n");
  ASSERT_TRUE(loader.WaitFor("Ready to DOWNLOAD ...", 20000)) << loader.Output();
  EXPECT_TRUE(loader.WaitFor("From: TQZ0.2.9", 2000)) << loader.Output();
  loader.CloseInput();
  EXPECT_EQ(loader.Wait(10000), 1) << loader.Output();
}

// --recover --json on a port where the modem runs its firmware: the standard output holds JSON
// lines alone (the reason also goes to the error output, as without --json), ending with the
// result.
TEST_F(LoaderTerminalTest, RecoveryWithJsonWritesJsonLinesAlone) {
  StartSim(42);
  ChildProcess& loader =
      StartLoader({"--recover", "--port", "42", "--json", "--yes"}, Console::kOutputApart);
  EXPECT_EQ(loader.Wait(20000), 1) << loader.Output() << loader.ErrorOutput();
  std::vector<nlohmann::json> events;
  std::istringstream lines(loader.Output());
  for (std::string line; std::getline(lines, line);) {
    events.push_back(nlohmann::json::parse(line, nullptr, false));
    ASSERT_TRUE(events.back().is_object()) << line;
    EXPECT_EQ(events.back()["schema"], 1) << line;
  }
  ASSERT_GE(events.size(), 3u) << loader.Output();
  const std::string reason =
      "vkm310-loader: the modem on COM42 runs its firmware: use the update (vkm310-loader "
      "--port 42)";
  EXPECT_EQ(events.front(),
            (nlohmann::json{{"schema", 1}, {"event", "status"}, {"text", "Searching MODEM ..."}}));
  EXPECT_EQ(
      events[1],
      (nlohmann::json{
          {"schema", 1}, {"event", "found"}, {"port", 42}, {"mode", "at"}, {"serial", nullptr}}));
  EXPECT_EQ(events.back(),
            (nlohmann::json{{"schema", 1}, {"event", "result"}, {"exit", 1}, {"status", reason}}));
  EXPECT_EQ(loader.ErrorOutput(), reason + "\n");
}

// Every line of a program front-end's output: one JSON object of schema 1.
std::vector<nlohmann::json> Events(const std::string& output) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    events.push_back(nlohmann::json::parse(line, nullptr, false));
    EXPECT_TRUE(events.back().is_object()) << line;
    EXPECT_EQ(events.back()["schema"], 1) << line;
  }
  return events;
}

// A bench's answers: Accept, then Cancel once the modem is found. The modem hears the
// discovery alone, and the events tell the program which modem it was.
TEST_F(LoaderTerminalTest, JsonFrontEndCancelAfterFoundWritesNothing) {
  m_sim = std::make_unique<VirtualModemProcess>(
      VirtualModemOptions{.comdir = m_folders.Com(), .port = 12, .serial = "SN-JSON-12"});
  ASSERT_TRUE(m_sim->WaitUntilReady()) << m_sim->Output();
  ChildProcess& loader = StartLoader({"--port", "12", "--json"}, Console::kOutputApart);
  ASSERT_TRUE(loader.WaitFor(R"("dialog":"disclaimer")", 5000)) << loader.Output();
  loader.Write("a\n");
  ASSERT_TRUE(loader.WaitFor(R"("event":"found")", 20000)) << loader.Output();
  loader.Write("c\n");
  EXPECT_EQ(loader.Wait(10000), 1) << loader.Output() << loader.ErrorOutput();

  const std::vector<nlohmann::json> events = Events(loader.Output());
  std::vector<nlohmann::json> found;
  for (const auto& event : events)
    if (event["event"] == "found") found.push_back(event);
  ASSERT_EQ(found.size(), 1u) << loader.Output();
  EXPECT_EQ(found[0]["port"], 12);
  EXPECT_EQ(found[0]["serial"], "SN-JSON-12");
  EXPECT_EQ(found[0]["version"], "TQZ0.2.9");
  EXPECT_EQ(found[0]["current"], false);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(
      events.back(),
      (nlohmann::json{
          {"schema", 1}, {"event", "result"}, {"exit", 1}, {"status", "Ready to DOWNLOAD ..."}}));
  EXPECT_EQ(loader.ErrorOutput(), "");
  const std::string log = StopSim();
  EXPECT_NE(log.find("resets: 0"), std::string::npos) << log;
  EXPECT_NE(log.find("blocks written: 0"), std::string::npos) << log;
  EXPECT_NE(log.find("NV items differing from the original: none"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(BackupPath()));
}

// A bench that dies before it answers: the end of its output is Cancel, and no port is opened.
TEST_F(LoaderTerminalTest, JsonFrontEndEndOfInputAtTheDisclaimerOpensNoPort) {
  StartSim(12);
  ChildProcess& loader = StartLoader({"--port", "12", "--json"}, Console::kOutputApart);
  loader.CloseInput();
  EXPECT_EQ(loader.Wait(10000), 2) << loader.Output();
  const std::vector<nlohmann::json> events = Events(loader.Output());
  ASSERT_EQ(events.size(), 3u) << loader.Output();
  EXPECT_EQ(events[0]["dialog"], "disclaimer");
  EXPECT_EQ(
      events[1],
      (nlohmann::json{{"schema", 1}, {"event", "ended"}, {"dialog", "disclaimer"}, {"result", 2}}));
  EXPECT_EQ(events[2]["exit"], 2);
  const std::string log = StopSim();
  EXPECT_EQ(log.find("AT>"), std::string::npos) << log;
}

// --yes types Accept and Download for a script; Download waits for the discovery, which finds
// no modem here, and the end of the input then cancels.
TEST_F(LoaderTerminalTest, YesAcceptsAndPressesDownloadOnceTheDiscoveryHasEnded) {
  ChildProcess& loader = StartLoader({"--port", "7", "--yes"});
  loader.CloseInput();
  EXPECT_EQ(loader.Wait(20000), 1) << loader.Output();
  const std::string out = loader.Output();
  const auto accepted = out.find("> Accept");
  const auto noModem = out.find("Error! NO MODEM FOUND");
  const auto download = out.find("Download is disabled now.");
  ASSERT_NE(accepted, std::string::npos) << out;
  ASSERT_NE(noModem, std::string::npos) << out;
  ASSERT_NE(download, std::string::npos) << out;
  EXPECT_LT(accepted, noModem);
  EXPECT_LT(noModem, download);  // typed ahead: taken once the discovery had ended
  EXPECT_NE(out.find("> Cancel (end of input)"), std::string::npos) << out;
}

TEST_F(LoaderTerminalTest, RefusingTheDisclaimerOpensNoPort) {
  StartSim();
  ChildProcess& loader = StartLoader();
  ASSERT_TRUE(loader.WaitFor("Cancel", 5000)) << loader.Output();
  loader.Write("c\n");
  EXPECT_EQ(loader.Wait(10000), 2) << loader.Output();
  const std::string log = StopSim();
  EXPECT_EQ(log.find("AT>"), std::string::npos) << log;
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* output;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
  *os << c.name;
}

class LoaderArgumentTest : public LoaderTerminalTest,
                           public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(LoaderArgumentTest, PrintsOrRefuses) {
  ChildProcess& loader = StartLoader(GetParam().args);
  EXPECT_EQ(loader.Wait(10000), GetParam().status);
  EXPECT_NE(loader.Output().find(GetParam().output), std::string::npos) << loader.Output();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, LoaderArgumentTest,
    ::testing::Values(ArgumentCase{"Help", {"--help"}, 0, "--version"},
                      ArgumentCase{"Version", {"--version"}, 0, "1.0.0.1"},
                      ArgumentCase{"WrongArgument", {"--port=100"}, 2, "usage: vkm310-loader"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
