// vkm310-loader on a terminal of its own against vkm310-modem-sim: outside an update SIGTERM,
// SIGQUIT, Ctrl-C and SIGHUP end it as they always did, and its terminal echoes again
// afterwards; during an update that fails, a signal is noted and ends the program once the
// update has ended, as that signal would have.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

constexpr const char* kTermNoted =
    "SIGTERM received: the update goes on; the program ends once it has finished.";
constexpr const char* kIntNoted =
    "SIGINT received: the update goes on; the program ends once it has finished.";
constexpr const char* kTermActed = "The update has finished: the program ends, as SIGTERM asked.";

class LoaderSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folders.Made()); }

  // The modem on COM5 (`options` gives its faults).
  void StartSim(VirtualModemOptions options) {
    options.comdir = m_folders.Com();
    options.port = 5;
    m_sim = std::make_unique<VirtualModemProcess>(std::move(options));
    ASSERT_TRUE(m_sim->WaitUntilReady()) << m_sim->Output();
  }
  ChildProcess& StartLoader() {
    m_loader = std::make_unique<ChildProcess>(std::vector<std::string>{VKM_LOADER_PROGRAM},
                                              m_folders.Env(), Console::kTerminal);
    return *m_loader;
  }

  ProgramFolders m_folders;
  std::unique_ptr<VirtualModemProcess> m_sim;
  std::unique_ptr<ChildProcess> m_loader;
};

struct OutsideCase {
  const char* name;
  int signal;          // sent to the program; 0: Ctrl-C typed on its terminal
  int endedBy;         // the signal that ends it; 0: it exits
  const char* answer;  // what it prints when it exits
};

void PrintTo(const OutsideCase& c, std::ostream* os) {
  *os << c.name;
}

class LoaderSignalsOutsideTest : public LoaderSignalsTest,
                                 public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(LoaderSignalsOutsideTest, EndAsEverAndTheTerminalEchoesAgain) {
  const OutsideCase& c = GetParam();
  ChildProcess& loader = StartLoader();
  ASSERT_TRUE(loader.WaitFor("Accept", 5000)) << loader.Output();
  EXPECT_FALSE(loader.Echoes());  // the panel is redrawn in place
  if (c.signal != 0) {
    loader.Signal(c.signal);
  } else {
    loader.Write("\x03");
  }
  const int status = loader.Wait(10000);
  if (c.endedBy != 0) {
    EXPECT_EQ(status, -1) << loader.Output();
    EXPECT_EQ(loader.EndedBy(), c.endedBy);
  } else {
    EXPECT_EQ(status, 2) << loader.Output();  // the disclaimer was not accepted
    EXPECT_NE(loader.Output().find(c.answer), std::string::npos) << loader.Output();
  }
  EXPECT_TRUE(loader.Echoes());
}

INSTANTIATE_TEST_SUITE_P(E2e, LoaderSignalsOutsideTest,
                         ::testing::Values(OutsideCase{"Term", SIGTERM, SIGTERM, ""},
                                           OutsideCase{"Quit", SIGQUIT, SIGQUIT, ""},
                                           OutsideCase{"CtrlC", 0, 0, "> Cancel (Ctrl-C)"},
                                           OutsideCase{"HangUp", SIGHUP, 0,
                                                       "> Cancel (terminal lost)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// About half a minute: the reset wait of 15 s comes before the backup fails.
TEST_F(LoaderSignalsTest, DuringAFailingUpdateNotedThenTheProgramEndsByTheFirstSignal) {
  StartSim({.wrongSpc = true});
  ChildProcess& loader = StartLoader();
  ASSERT_TRUE(loader.WaitFor("Accept", 5000)) << loader.Output();
  loader.Write("a\n");
  ASSERT_TRUE(loader.WaitFor("Ready to DOWNLOAD ...", 20000)) << loader.Output();
  loader.Write("d\n");
  ASSERT_TRUE(loader.WaitFor("Wait Modem Reset ...", 5000)) << loader.Output();
  loader.Signal(SIGTERM);
  ASSERT_TRUE(loader.WaitFor(kTermNoted, 5000)) << loader.Output();
  loader.Write("\x03");
  ASSERT_TRUE(loader.WaitFor(kIntNoted, 5000)) << loader.Output();
  EXPECT_TRUE(loader.WaitFor("Error! NV Backup", 60000)) << loader.Output();
  EXPECT_TRUE(loader.WaitFor(kTermActed, 5000)) << loader.Output();

  EXPECT_EQ(loader.Wait(10000), -1) << loader.Output();
  EXPECT_EQ(loader.EndedBy(), SIGTERM);
  EXPECT_TRUE(loader.Echoes());
  const std::string output = loader.Output();
  EXPECT_LT(output.find("Error! NV Backup"), output.find(kTermActed));
}

}  // namespace
