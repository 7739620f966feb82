// A lane's life in virtual time, one row of the table per road a modem can take: each row is
// a script of what the port, the probe, the child and the clock do, and what the lane must
// have asked (in order) and shown at its end.
#include "bench/lane.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/loader_event.h"

namespace {

// Serves the lane its record lookups from a map the test fills; a serial with no entry gives no
// record, which rows use for a modem never seen before.
class FakeRecords : public bench::RecordLookup {
 public:
  // The int argument is ignored, so every query for a serial gets that serial's one stored record,
  // or nullopt.
  std::optional<nvrecord::Record> Newest(const std::string& serial, int) override {
    const auto it = bySerial.find(serial);
    if (it == bySerial.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, nvrecord::Record> bySerial;
};

// Builds the record of an earlier loader run on the serial that kOld and kCurrent carry, so the
// lane finds it for those modems; repaired sets a nonzero repairedAt, otherwise it stays 0.
nvrecord::Record LoaderRecord(const std::string& outcome, bool repaired = false) {
  nvrecord::Record r;
  r.serial = "910A2DEC890";
  r.program = "vkm310-loader";
  r.outcome = outcome;
  r.repairedAt = repaired ? 1'800'000'000 : 0;
  return r;  // process 0: a program long gone
}

// A found event for a modem on TQZ0.2.9 while the loader carries TQZ0.3.7: current is false and a
// device path is given.
const std::string kOld =
    R"({"schema":1,"event":"found","port":3,"device":"/dev/ttyUSB0","version":"TQZ0.2.9","serial":"910A2DEC890","carried":"TQZ0.3.7","current":false})";
// The same modem already on the carried version, with current true and a null device, which the
// rows rely on being decoded as a found event rather than garbage.
const std::string kCurrent =
    R"({"schema":1,"event":"found","port":3,"device":null,"version":"TQZ0.3.7","serial":"910A2DEC890","carried":"TQZ0.3.7","current":true})";
const std::string kDisclaimer =
    R"({"schema":1,"event":"dialog","dialog":"disclaimer","caption":"Warn !!","keys":[]})";
// Splices text into the JSON unescaped, so callers pass only texts without quotes or backslashes;
// the same holds for Result's status.
std::string Status(const std::string& text) {
  return R"({"schema":1,"event":"status","text":")" + text + R"("})";
}
std::string Result(int exit, const std::string& status) {
  return R"({"schema":1,"event":"result","exit":)" + std::to_string(exit) + R"(,"status":")" +
         status + R"("})";
}
// mode goes in as raw JSON, so callers pass a quoted name or null; the serial is always null.
std::string Mode(const std::string& mode) {
  return R"({"schema":1,"event":"found","port":3,"mode":)" + mode + R"(,"serial":null})";
}

// One step of a script, at virtual time `at` (ms): "port", "gone", "answer", "silent",
// "ac off", "ac on", "exit N", "killed N", "tick", or "line <json>".
struct Step {
  // Virtual milliseconds, handed to the step's lane call and to the Tick after it; every script
  // lists its times in non-decreasing order.
  bench::Ms at;
  std::string what;
};

// One road: the settings and stored record it starts with, the script fed to the lane, and what it
// must show at the end.
struct LaneCase {
  const char* name;
  bool reflash;
  std::optional<nvrecord::Record> record;  // the serial's newest record
  std::vector<Step> script;
  std::string actions;  // every action asked, in order
  // Empty where the road ends with nothing to show; each such row expects kIdle.
  std::string outcome;
  bench::Phase phase;
};

// Gives each action the word the expected strings use; a key action carries its key, so the
// disclaimer answer reads "key a", and "?" marks a kind outside this switch.
std::string Name(const bench::Action& a) {
  switch (a.kind) {
    case bench::Action::kProbe:
      return "probe";
    case bench::Action::kStartLoader:
      return "loader";
    case bench::Action::kStartRecovery:
      return "recovery";
    case bench::Action::kKey:
      return std::string("key ") + a.key;
    case bench::Action::kEndInput:
      return "eof";
    case bench::Action::kStop:
      return "stop";
    case bench::Action::kRecordStart:
      return "record";
    case bench::Action::kRecordEnd:
      return "end";
  }
  return "?";
}

// The common beginning: the port appears, is probed and answers, the loader shows its
// disclaimer.
std::vector<Step> Answered(std::vector<Step> rest) {
  // The port appears and the same-time tick asks the probe, the probe answers at 100 ms and the
  // disclaimer arrives at 200 ms; every row built on this expects its actions to begin "probe
  // loader key a".
  std::vector<Step> s = {{0, "port"}, {0, "tick"}, {100, "answer"}, {200, "line " + kDisclaimer}};
  // The row's own steps follow, all at 900 ms or later.
  s.insert(s.end(), rest.begin(), rest.end());
  return s;
}

// A kOld found line is answered "record key d" and a kCurrent one "record key c", except with
// reflash, which gives "key d". After key c, a stored record of a download cut short or of a
// running loader brings "recovery" with "end" after it. A repaired record changes nothing. An
// unrepaired NV Restore failure gives "NV items not restored" with no recovery.
const std::vector<LaneCase> kCases = {
    {"OldVersionUpdated", false, std::nullopt,
     Answered({{1000, "line " + kOld},
               {2000, "line " + Status("Downloading ...")},
               {300000, "line " + Result(0, "Download OK!!!")},
               {300100, "exit 0"}}),
     "probe loader key a record key d end", "done", bench::Phase::kWaitUnplug},
    {"UnpluggedAfterSuccess", false, std::nullopt,
     Answered({{1000, "line " + kOld},
               {300000, "line " + Result(0, "Download OK!!!")},
               {300100, "exit 0"},
               {303100, "tick"},
               {303200, "silent"}}),
     "probe loader key a record key d end probe", "", bench::Phase::kIdle},
    {"CarriedVersionUpToDate", false, std::nullopt,
     Answered({{1000, "line " + kCurrent},
               {1100, "line " + Result(1, "Ready to DOWNLOAD ...")},
               {1200, "exit 1"}}),
     "probe loader key a record key c end eof", "up to date", bench::Phase::kWaitUnplug},
    {"ReflashUpdatesACurrentModem", true, std::nullopt,
     Answered({{1000, "line " + kCurrent},
               {2000, "line " + Result(0, "Download OK!!!")},
               {2100, "exit 0"}}),
     "probe loader key a record key d end", "done", bench::Phase::kWaitUnplug},
    {"RepairedRecordIsNoHindrance", false, LoaderRecord("failed at NV Restore", true),
     Answered({{1000, "line " + kCurrent}, {1200, "exit 1"}}),
     "probe loader key a record key c end eof", "up to date", bench::Phase::kWaitUnplug},
    {"CarriedVersionAfterADownloadCutShortIsRecovered", false, LoaderRecord("failed at Download"),
     Answered({{1000, "line " + kCurrent},
               {1200, "exit 1"},
               {1300, "line " + Mode(R"("downloader")")},
               {400000, "line " + Result(0, "Recovered: the modem on COM3 ...")},
               {400100, "exit 0"}}),
     "probe loader key a record key c eof recovery end", "recovered", bench::Phase::kWaitUnplug},
    {"RunningRecordOfAGoneLoaderIsRecovered", false, LoaderRecord("running"),
     Answered({{1000, "line " + kCurrent},
               {1200, "exit 1"},
               {1300, "line " + Mode("null")},
               {20000, "line " + Result(1, "no modem needs a recovery")},
               {20100, "exit 1"}}),
     "probe loader key a record key c eof recovery end", "no modem", bench::Phase::kWaitUnplug},
    {"ItemsNeverRestoredAreNotUpToDate", false, LoaderRecord("failed at NV Restore"),
     Answered({{1000, "line " + kCurrent}, {1200, "exit 1"}}),
     "probe loader key a record key c end eof", "NV items not restored", bench::Phase::kWaitUnplug},
    {"FailureAtNvRestore", false, std::nullopt,
     Answered({{1000, "line " + kOld},
               {400000, "line " + Status("Error! NV Restore")},
               {400100, "line " + Result(1, "Error! NV Restore")},
               {400200, "exit 1"}}),
     "probe loader key a record key d end eof", "failed at NV Restore", bench::Phase::kWaitUnplug},
    {"NoModemFoundByTheLoader", false, std::nullopt,
     Answered({{1000, "line " + Status("Error! NO MODEM FOUND")}, {1100, "exit 1"}}),
     "probe loader key a end eof", "no modem", bench::Phase::kWaitUnplug},
    {"SilentPortGetsTheRecoveryOnce",
     false,
     std::nullopt,
     {{0, "port"},
      {0, "tick"},
      {3100, "silent"},
      {3200, "line " + Mode(R"("dm")")},
      {300000, "line " + Result(0, "Recovered")},
      {300100, "exit 0"}},
     "probe recovery record end",
     "recovered",
     bench::Phase::kWaitUnplug},
    {"RecoveryThatCannotRestoreLeavesItToAPerson",
     false,
     std::nullopt,
     {{0, "port"},
      {0, "tick"},
      {3100, "silent"},
      {3200, "line " + Mode(R"("downloader")")},
      {300000, "line " + Result(1, "the firmware is back, the NV items are not: unknown serial")},
      {300100, "exit 1"}},
     "probe recovery record end",
     "failed: restore by hand",
     bench::Phase::kWaitUnplug},
    {"LoaderKilledMidUpdate", false, std::nullopt,
     Answered({{1000, "line " + kOld}, {90000, "killed 9"}}), "probe loader key a record key d end",
     "failed: loader killed by signal 9", bench::Phase::kWaitUnplug},
    {"GarbageBeforeTheModemIsFoundCancels", false, std::nullopt,
     Answered({{1000, "line \x01\x02{not json"}, {1100, "exit 1"}}), "probe loader key a eof end",
     "failed: garbled output from the loader", bench::Phase::kWaitUnplug},
    {"GarbageTakesNoResultsWord", false, std::nullopt,
     Answered({{1000, "line " + kOld},
               {1100, R"(line {"schema":2,"event":"result"})"},
               {1200, "line " + Result(0, "Download OK!!!")},
               {1300, "exit 0"}}),
     "probe loader key a record key d end", "failed: garbled output from the loader",
     bench::Phase::kWaitUnplug},
    {"NoNewUpdateWithoutAcPower",
     false,
     std::nullopt,
     {{0, "port"}, {0, "ac off"}, {0, "tick"}, {100, "answer"}, {3100, "tick"}},
     "probe probe",
     "",
     bench::Phase::kIdle},
    {"AcLostDuringAnUpdateLetsItFinish", false, std::nullopt,
     Answered({{1000, "line " + kOld},
               {2000, "ac off"},
               {300000, "line " + Result(0, "OK")},
               {300100, "exit 0"}}),
     "probe loader key a record key d end", "done", bench::Phase::kWaitUnplug},
    {"AcLostBeforeTheDecisionStartsNothing", false, std::nullopt,
     Answered({{900, "ac off"}, {1000, "line " + kOld}, {1100, "exit 1"}}),
     "probe loader key a key c eof", "", bench::Phase::kIdle},
    {"UnpluggedAfterSuccessThenTheSameModemIsNoNewUnit", false, std::nullopt,
     Answered({{1000, "line " + kOld},
               {2000, "line " + Result(0, "Download OK!!!")},
               {2100, "exit 0"},
               {5100, "tick"},
               {5200, "silent"},  // its final reset
               {8300, "tick"},
               {8400, "answer"},
               {8500, "line " + kCurrent},
               {8600, "exit 1"}}),
     "probe loader key a record key d end probe probe loader key c eof", "done",
     bench::Phase::kWaitUnplug},
    {"AfterAFailureSilenceIsNoUnplug", false, std::nullopt,
     Answered({{1000, "line " + kOld},
               {2000, "line " + Status("Error! Download")},
               {2100, "exit 1"},
               {9000, "tick"},
               {20000, "tick"}}),
     "probe loader key a record key d end eof", "failed at Download", bench::Phase::kWaitUnplug},
    {"AfterAFailureThePortGoingAwayIsTheUnplug", false, std::nullopt,
     Answered({{1000, "line " + kOld},
               {2000, "line " + Status("Error! Download")},
               {2100, "exit 1"},
               {9000, "gone"},
               {9100, "port"},
               {9200, "tick"}}),
     "probe loader key a record key d end eof probe", "", bench::Phase::kIdle},
    {"DiscoveryThatNeverEndsIsCancelledThenStopped", false, std::nullopt,
     Answered({{61000, "tick"}, {66000, "tick"}, {66100, "killed 15"}}),
     "probe loader key a end eof stop", "failed: discovery did not end", bench::Phase::kWaitUnplug},
};

class LaneTableTest : public ::testing::TestWithParam<LaneCase> {};

TEST_P(LaneTableTest, FollowsItsRoad) {
  const LaneCase& c = GetParam();
  FakeRecords records;
  // Stored under the serial both found events carry, so Newest finds it only for that modem.
  if (c.record) records.bySerial["910A2DEC890"] = *c.record;
  bench::LaneSettings settings;
  settings.reflash = c.reflash;
  // The first argument 3 equals the "port":3 of the found events, and TQZ0.3.7 is the version
  // kCurrent reports, so kCurrent is up to date and kOld is not.
  bench::Lane lane(3, settings, records, "TQZ0.3.7");
  std::ostringstream asked;
  // Each step feeds at most one event, since the words are distinct, and then always ticks at the
  // step's time, so a "tick" step is a tick alone.
  for (const Step& s : c.script) {
    const std::string& w = s.what;
    if (w == "port") lane.PortSeen(true, "/dev/ttyUSB0", s.at);
    if (w == "gone") lane.PortSeen(false, "", s.at);
    if (w == "answer") lane.ProbeDone(true, false, s.at);
    if (w == "silent") lane.ProbeDone(false, false, s.at);
    // SetPower takes no time; its effect shows from this step's Tick on.
    if (w == "ac off") lane.SetPower(false);
    if (w == "ac on") lane.SetPower(true);
    // "exit N" ends the child with code N and no signal; "killed N" passes signal N with code 0,
    // the signal the killed rows name in their outcome.
    if (w.rfind("exit ", 0) == 0) lane.ChildEnded(std::stoi(w.substr(5)), 0, s.at);
    if (w.rfind("killed ", 0) == 0) lane.ChildEnded(0, std::stoi(w.substr(7)), s.at);
    // The JSON goes through the real decoder, so a garbled line reaches the lane as garbage, just
    // as it would from the loader.
    if (w.rfind("line ", 0) == 0) lane.ChildLine(bench::DecodeEvent(w.substr(5)), s.at);
    lane.Tick(s.at);
    // Actions are drained after every step and joined with single spaces; tellp is 0 only before
    // the first word, which keeps a leading space out.
    for (const bench::Action& a : lane.TakeActions())
      asked << (asked.tellp() > 0 ? " " : "") << Name(a);
  }
  // The whole sequence is compared, so an extra, missing or reordered action fails the row.
  EXPECT_EQ(asked.str(), c.actions);
  EXPECT_EQ(lane.Row().outcome.text, c.outcome);
  EXPECT_STREQ(bench::PhaseName(lane.Row().phase), bench::PhaseName(c.phase));
  // Every road, killed and cancelled ones included, must end with no child left running.
  EXPECT_FALSE(lane.ChildRunning());
}

INSTANTIATE_TEST_SUITE_P(Bench, LaneTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With --once a lane takes one modem and is finished; a port without a device is finished at
// once with no modem.
TEST(LaneOnceTest, OneAttemptThenFinished) {
  FakeRecords records;
  bench::LaneSettings settings;
  settings.once = true;
  // A lane whose port is never seen: with once set, its first tick finishes it with "no modem".
  bench::Lane empty(1, settings, records, "TQZ0.3.7");
  empty.Tick(0);
  EXPECT_TRUE(empty.Finished());
  EXPECT_EQ(empty.Row().outcome.text, "no modem");

  bench::Lane lane(2, settings, records, "TQZ0.3.7");
  lane.PortSeen(true, "/dev/ttyUSB1", 0);
  lane.Tick(0);
  // Drops the probe request; only actions taken after the lane finishes are checked.
  lane.TakeActions();
  lane.ProbeDone(true, false, 100);
  // A found line arrives while the child runs, and the lane must not count as finished before that
  // child ends.
  lane.ChildLine(bench::DecodeEvent(kCurrent), 200);
  EXPECT_FALSE(lane.Finished());
  lane.ChildEnded(1, 0, 300);
  // A tick at 10000 ms, well after the exit at 300 ms, is where the once lane must be finished.
  lane.Tick(10000);
  EXPECT_TRUE(lane.Finished());
  std::vector<bench::Action> later = lane.TakeActions();
  // A finished once lane must not probe again, even though its port is still present.
  for (const bench::Action& a : later) EXPECT_NE(a.kind, bench::Action::kProbe) << "a second probe";
}

}  // namespace
