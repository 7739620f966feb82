// The stop signals held back while an update runs, with real signals sent to a program of the
// test's own (stop_signals_probe) that prints what its front-end is asked.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/stop_signals.h"
#include "testsupport/child_process.h"

namespace {

using platform::linux_backend::StopSignals;

constexpr int kWaitMs = 5000;

// How often `text` appears in `output`.
int Count(const std::string& output, const std::string& text) {
  int n = 0;
  for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
  return n;
}

class Probe {
 public:
  explicit Probe(const std::vector<std::string>& args = {}) : m_child(Argv(args), {}) {}

  bool Ready() { return m_child.WaitFor("ready\n", kWaitMs); }
  // Sends a command and waits for its answer.
  bool Send(const std::string& command, const std::string& answer) {
    m_child.Write(command + "\n");
    return m_child.WaitFor(answer + "\n", kWaitMs);
  }
  void Signal(int signal) { m_child.Signal(signal); }
  bool WaitFor(const std::string& text) { return m_child.WaitFor(text, kWaitMs); }
  // Hands the exit status over; the exit status then, -1 when a signal ended it.
  int Exit(int status) {
    m_child.Write("exit " + std::to_string(status) + "\n");
    return m_child.Wait(kWaitMs);
  }
  int Wait() { return m_child.Wait(kWaitMs); }
  int EndedBy() const { return m_child.EndedBy(); }
  std::string Output() const { return m_child.Output(); }

 private:
  static std::vector<std::string> Argv(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {VKM_STOP_SIGNALS_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  ChildProcess m_child;
};

std::string Note(const std::string& text) {
  return "note: " + text + "\n";
}

// --- Outside an update -------------------------------------------------------------------------

struct OutsideCase {
  const char* name;
  std::vector<std::string> args;
  int signal;
  bool ends;           // the program ends at once, by the signal
  const char* answer;  // what the front-end prints instead, when it lives on
};

void PrintTo(const OutsideCase& c, std::ostream* os) {
  *os << c.name;
}

class OutsideAnUpdateTest : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(OutsideAnUpdateTest, EndsAtOnceUnlessTakenOrIgnored) {
  const OutsideCase& c = GetParam();
  Probe probe(c.args);
  ASSERT_TRUE(probe.Ready()) << probe.Output();
  probe.Signal(c.signal);
  if (c.ends) {
    EXPECT_EQ(probe.Wait(), -1) << probe.Output();
    EXPECT_EQ(probe.EndedBy(), c.signal);
    // The front-end put back what it changed before.
    EXPECT_EQ(Count(probe.Output(), "restore\n"), 1) << probe.Output();
  } else {
    if (*c.answer != '\0') {
      EXPECT_TRUE(probe.WaitFor(c.answer)) << probe.Output();
    }
    // A signal it takes or ignores is nothing that waits for the end.
    EXPECT_EQ(probe.Exit(1), 1) << probe.Output();
    EXPECT_EQ(probe.Output().find("restore"), std::string::npos) << probe.Output();
  }
  EXPECT_EQ(probe.Output().find("note:"), std::string::npos) << probe.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Platform, OutsideAnUpdateTest,
    ::testing::Values(OutsideCase{"Term", {}, SIGTERM, true, ""},
                      OutsideCase{"Quit", {}, SIGQUIT, true, ""},
                      OutsideCase{"Int", {}, SIGINT, true, ""},
                      OutsideCase{"Hup", {}, SIGHUP, true, ""},
                      // The terminal takes Ctrl-C (Cancel) and a hang-up (a lost terminal).
                      OutsideCase{"IntTaken", {"--take", "INT"}, SIGINT, false, "take SIGINT\n"},
                      OutsideCase{"HupTaken", {"--take", "HUP"}, SIGHUP, false, "take SIGHUP\n"},
                      // Started under nohup.
                      OutsideCase{"HupIgnored", {"--ignore", "HUP"}, SIGHUP, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- During an update --------------------------------------------------------------------------

struct DuringCase {
  const char* name;
  int signal;
  int status;  // the exit status the dialogs closed with: 0 after a successful update
};

void PrintTo(const DuringCase& c, std::ostream* os) {
  *os << c.name;
}

class DuringAnUpdateTest : public ::testing::TestWithParam<DuringCase> {};

TEST_P(DuringAnUpdateTest, NotedThenActedOnOnceTheUpdateHasEnded) {
  const DuringCase& c = GetParam();
  // Even a signal the front-end would take outside an update waits for the update.
  Probe probe({"--take", "INT", "--take", "HUP"});
  ASSERT_TRUE(probe.Ready()) << probe.Output();
  ASSERT_TRUE(probe.Send("start", "started"));
  probe.Signal(c.signal);
  ASSERT_TRUE(probe.WaitFor(Note(StopSignals::DeferredText(c.signal)))) << probe.Output();
  EXPECT_NE(probe.Output().find("log: " + StopSignals::DeferredText(c.signal)), std::string::npos);

  // The update ends: the front-end is told and closes its dialogs, nothing more.
  ASSERT_TRUE(probe.Send("end", "ended"));
  const std::string ended = probe.Output();
  EXPECT_NE(ended.find(Note(StopSignals::ActingText(c.signal)) + "close\nended\n"),
            std::string::npos)
      << ended;
  EXPECT_NE(ended.find("log: " + StopSignals::ActingText(c.signal)), std::string::npos);
  EXPECT_EQ(ended.find("take"), std::string::npos) << ended;

  const int exit = probe.Exit(c.status);
  // Told beforehand (a program's report is written before the process ends): as a shell sees
  // it, 128 + the signal's number when the signal ends it.
  EXPECT_NE(probe.Output().find("shell " + std::to_string(c.status == 0 ? 0 : 128 + c.signal)),
            std::string::npos)
      << probe.Output();
  if (c.status == 0) {
    EXPECT_EQ(exit, 0) << probe.Output();
    EXPECT_EQ(probe.Output().find("restore"), std::string::npos) << probe.Output();
  } else {
    // A failed update: the program ends as the signal would have ended it.
    EXPECT_EQ(exit, -1) << probe.Output();
    EXPECT_EQ(probe.EndedBy(), c.signal);
    EXPECT_EQ(Count(probe.Output(), "restore\n"), 1) << probe.Output();
  }
}

INSTANTIATE_TEST_SUITE_P(Platform, DuringAnUpdateTest,
                         ::testing::Values(DuringCase{"TermAfterAFailure", SIGTERM, 1},
                                           DuringCase{"TermAfterASuccess", SIGTERM, 0},
                                           DuringCase{"IntAfterAFailure", SIGINT, 1},
                                           DuringCase{"HupAfterAFailure", SIGHUP, 1},
                                           DuringCase{"HupAfterASuccess", SIGHUP, 0},
                                           DuringCase{"QuitAfterAFailure", SIGQUIT, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StopSignals, EachNotedOnceAndTheFirstActedOn) {
  Probe probe;
  ASSERT_TRUE(probe.Ready()) << probe.Output();
  ASSERT_TRUE(probe.Send("start", "started"));
  probe.Signal(SIGINT);
  ASSERT_TRUE(probe.WaitFor(Note(StopSignals::DeferredText(SIGINT)))) << probe.Output();
  probe.Signal(SIGINT);
  // Pending together, the lower-numbered SIGINT is delivered first: once this note shows, the
  // second SIGINT has been dealt with.
  probe.Signal(SIGTERM);
  ASSERT_TRUE(probe.WaitFor(Note(StopSignals::DeferredText(SIGTERM)))) << probe.Output();
  ASSERT_TRUE(probe.Send("end", "ended"));
  EXPECT_EQ(Count(probe.Output(), Note(StopSignals::DeferredText(SIGINT))), 1) << probe.Output();
  EXPECT_NE(probe.Output().find(Note(StopSignals::ActingText(SIGINT))), std::string::npos)
      << probe.Output();
  EXPECT_EQ(probe.Exit(1), -1) << probe.Output();
  EXPECT_EQ(probe.EndedBy(), SIGINT);
}

TEST(StopSignals, IgnoredAtStartStaysIgnoredDuringAnUpdate) {
  Probe probe({"--ignore", "HUP"});
  ASSERT_TRUE(probe.Ready()) << probe.Output();
  ASSERT_TRUE(probe.Send("start", "started"));
  probe.Signal(SIGHUP);
  // SIGHUP is delivered first when both are pending: dealt with once SIGTERM's note shows.
  probe.Signal(SIGTERM);
  ASSERT_TRUE(probe.WaitFor(Note(StopSignals::DeferredText(SIGTERM)))) << probe.Output();
  ASSERT_TRUE(probe.Send("end", "ended"));
  EXPECT_EQ(probe.Output().find("SIGHUP"), std::string::npos) << probe.Output();
  EXPECT_EQ(probe.Exit(1), -1) << probe.Output();
  EXPECT_EQ(probe.EndedBy(), SIGTERM);
}

// The recovery flashes under one update and restores the NV items under a second: a signal
// held back during the first still ends the program after the second, when it fails.
TEST(StopSignals, ASignalHeldBackOutlivesTheNextUpdate) {
  Probe probe;
  ASSERT_TRUE(probe.Ready()) << probe.Output();
  ASSERT_TRUE(probe.Send("start", "started"));
  probe.Signal(SIGTERM);
  ASSERT_TRUE(probe.WaitFor(Note(StopSignals::DeferredText(SIGTERM)))) << probe.Output();
  ASSERT_TRUE(probe.Send("end", "ended"));
  ASSERT_TRUE(probe.Send("start", "started"));
  ASSERT_TRUE(probe.Send("end", "ended"));
  EXPECT_EQ(Count(probe.Output(), Note(StopSignals::DeferredText(SIGTERM))), 1) << probe.Output();
  EXPECT_EQ(probe.Exit(1), -1) << probe.Output();
  EXPECT_EQ(probe.EndedBy(), SIGTERM);
}

TEST(StopSignals, AnUpdateWithoutSignalsLeavesTheEndAlone) {
  Probe probe;
  ASSERT_TRUE(probe.Ready()) << probe.Output();
  ASSERT_TRUE(probe.Send("start", "started"));
  ASSERT_TRUE(probe.Send("end", "ended"));
  EXPECT_EQ(probe.Exit(1), 1) << probe.Output();
  EXPECT_EQ(probe.Output(), "ready\nstarted\nended\nshell 1\n");
}

TEST(StopSignals, ASignalAfterTheUpdateEndsTheProgramAtOnce) {
  Probe probe;
  ASSERT_TRUE(probe.Ready()) << probe.Output();
  ASSERT_TRUE(probe.Send("start", "started"));
  ASSERT_TRUE(probe.Send("end", "ended"));
  probe.Signal(SIGTERM);
  EXPECT_EQ(probe.Wait(), -1) << probe.Output();
  EXPECT_EQ(probe.EndedBy(), SIGTERM);
}

}  // namespace
