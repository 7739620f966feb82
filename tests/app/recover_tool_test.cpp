// vkm310-loader --recover against the in-process virtual modem on virtual time: a modem left in
// its boot downloader or in its DM mode gets the carried image and its own NV items back; one
// that runs its firmware is refused; a block the modem never takes fails and leaves it in its
// downloader; a damaged backup leaves the firmware back and the NV items not; a port nobody
// named is never written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../ops/file_text.h"
#include "../support/committed_backup.h"
#include "../support/nv_backup_text.h"
#include "app/nv/nv_tool.h"
#include "app/recover/json_report.h"
#include "app/recover/recover_tool.h"
#include "data/firmware_image.h"
#include "link/modem_link.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_store.h"
#include "platform/test/scripted_device.h"
#include "sim/in_process_modem.h"
#include "tool_fixture.h"
#include "update/modem_probes.h"

namespace {

constexpr std::uint8_t kBlockWrite = 0x11;
constexpr std::uint8_t kNvWrite = 0x27;

class RecoverTest : public ToolTest {
 protected:
  // The backup of an update on COM`port` that failed in its download, as it leaves the state
  // folder: the modem's own items, and a record that says so.
  void FailedUpdateBackup(int port = 1) {
    AttachModem({}, port);
    own = model().Nv();
    ASSERT_EQ(nvtool::Backup(port, out, err), nvtool::kDone) << err.str();
    nvrecord::Record record = nvrecord::All(state.BackupPath()).back();
    record.program = "vkm310-loader";
    record.outcome = "failed at Download";
    nvrecord::Store store;
    ASSERT_TRUE(store.Open(state.BackupPath()) && store.Insert(record));
    scoped.backend.Detach(port);
    scoped.backend.updateMarks.clear();
    out.str("");
  }
  // A modem whose flash was cut short: no firmware, its items as the flash left them.
  void AttachCutShortModem(sim::Settings settings = {}, int port = 1) {
    settings.startInDownloader = true;
    AttachModem(std::move(settings), port);
    model().Nv() = sim::NvStore::FactoryDefaults();
  }
  int Sent(std::uint8_t command) {
    int n = 0;
    for (const auto& r : model().GetWireLog()->Requests())
      n += r.form != sim::WireRequest::Form::kAtText && !r.payload.empty() &&
           r.payload[0] == command;
    return n;
  }
  bool FlashIsImage() {
    return std::equal(kFirmwareImage, kFirmwareImage + kFirmwareSize, model().Flash().begin());
  }
  static recovery::Options Yes(const std::string& backup = "") {
    recovery::Options options;
    options.yes = true;
    options.backup = backup;
    return options;
  }
  int Run(recovery::Options options) { return recovery::Recover(options, noAnswer, out, err); }

  sim::NvStore own;
};

TEST_F(RecoverTest, ModemInItsDownloaderGetsTheImageAndItsOwnItems) {
  FailedUpdateBackup();
  AttachCutShortModem();
  ASSERT_EQ(model().State(), sim::ModemState::kDownloader);
  std::istringstream yes("y\n");
  ASSERT_EQ(recovery::Recover({}, yes, out, err), recovery::kRecovered) << err.str() << out.str();
  EXPECT_TRUE(FlashIsImage());
  EXPECT_EQ(model().Nv(), own);
  EXPECT_EQ(model().State(), sim::ModemState::kAt);
  EXPECT_NE(out.str().find("Modem found on COM1, in its boot downloader"), std::string::npos);
  EXPECT_NE(out.str().find("failed at Download"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(std::string("The modem runs firmware ") + kFirmwareVersion),
            std::string::npos);
  EXPECT_NE(out.str().find("Recovered: the modem on COM1"), std::string::npos);
  EXPECT_NE(out.str().find("Progress 50%"), std::string::npos);
  // Repaired: no later restore takes that backup again.
  const nvrecord::Record repaired = nvrecord::All(state.BackupPath()).back();
  EXPECT_FALSE(nvrecord::NeedsRepair(repaired));
  EXPECT_EQ(repaired.repairedBy, "vkm310-loader --recover");
  // The first block waits for the downloader that the probe restarted: not one is lost.
  const auto& requests = model().GetWireLog()->Requests();
  const auto probe = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
    return r.form == sim::WireRequest::Form::kLeadingFlag &&
           r.payload == std::vector<std::uint8_t>{0x0A};
  });
  const auto first = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
    return !r.payload.empty() && r.payload[0] == kBlockWrite;
  });
  ASSERT_NE(probe, requests.end());
  ASSERT_NE(first, requests.end());
  EXPECT_GE(first->firstUs - probe->firstUs, 15'000'000u);
  // Its first block is written once more than the image needs: the one that showed that the
  // downloader listens again after the probe's restart.
  EXPECT_EQ(Sent(kBlockWrite), 2229);
  EXPECT_EQ(first->payload,
            requests[static_cast<std::size_t>(first - requests.begin()) + 1].payload);
  // Kept awake, and held against signals and shutdown, for the flash and for the restore.
  EXPECT_GT(scoped.backend.idleResets, 0);
  ASSERT_EQ(scoped.backend.updateMarks.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(scoped.backend.updateMarks[i].started, i % 2 == 0);
}

// The failed update's backup is the current file; another loader on the bench finishes a
// backup of another modem while this flash runs, and takes that name.
TEST_F(RecoverTest, AnotherLoadersBackupDuringTheFlashIsNotWritten) {
  FailedUpdateBackup();
  AttachCutShortModem();
  bool replaced = false;
  model().SetObserver([&](const sim::Event& e) {
    if (replaced || e.kind != sim::Event::Kind::kDlRequest || e.bytes.empty() ||
        e.bytes[0] != kBlockWrite)
      return;
    replaced = true;
    ASSERT_GT(CommitBackup(state.BackupPath(), SoundBackup("A5")), 0);
  });
  ASSERT_EQ(Run(Yes()), recovery::kRecovered) << err.str();
  ASSERT_TRUE(replaced);
  EXPECT_EQ(model().Nv(), own);
  EXPECT_EQ(Slurp(state.BackupPath()), SoundBackup("A5"));
}

TEST_F(RecoverTest, ModemLeftInDmModeGetsTheImageAndItsOwnItems) {
  FailedUpdateBackup(3);
  AttachModem({}, 3);
  {
    CModemLink link;  // a failed update leaves it in its DM mode
    link.m_nProbePort = 3;
    ASSERT_TRUE(link.FindModem());
    ASSERT_TRUE(link.SetLinkMode(0));
    ASSERT_TRUE(link.GoOffline());
  }
  model().Nv() = sim::NvStore::FactoryDefaults();
  ASSERT_EQ(Run(Yes()), recovery::kRecovered) << err.str() << out.str();
  EXPECT_NE(out.str().find("Modem found on COM3, in its DM mode"), std::string::npos);
  EXPECT_TRUE(FlashIsImage());
  EXPECT_EQ(model().Nv(), own);
  EXPECT_EQ(model().State(), sim::ModemState::kAt);
}

TEST_F(RecoverTest, ModemThatRunsItsFirmwareIsRefused) {
  FailedUpdateBackup();
  AttachModem();
  const auto flash = model().Flash();
  EXPECT_EQ(Run(Yes()), recovery::kFailed);
  EXPECT_EQ(err.str(),
            "vkm310-loader: the modem on COM1 runs its firmware: use the update "
            "(vkm310-loader --port 1)\n");
  EXPECT_EQ(model().Flash(), flash);
  EXPECT_EQ(Sent(kBlockWrite), 0);
  EXPECT_EQ(Sent(kNvWrite), 0);
}

TEST_F(RecoverTest, BlockNeverTakenFailsAndTheModemStaysInItsDownloader) {
  FailedUpdateBackup();
  const std::string backupBefore = Slurp(state.BackupPath());
  sim::Settings settings;
  settings.faults.blockFault = sim::BlockFault::kReject;
  settings.faults.faultyBlocks = {7};
  AttachCutShortModem(settings);
  EXPECT_EQ(Run(Yes()), recovery::kFailed);
  EXPECT_NE(err.str().find("Error! Download: the modem on COM1 did not take the whole image"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(Sent(kNvWrite), 0);
  EXPECT_EQ(Slurp(state.BackupPath()), backupBefore);
  // The closing request restarted it; with a block missing there is no firmware to start, and
  // after its boot it answers as a downloader again.
  scoped.backend.Sleep(30'000);
  CModemLink link;
  EXPECT_TRUE(update::ProbeDownloader(link, 1));
}

TEST_F(RecoverTest, DamagedBackupLeavesTheFirmwareBackAndTheItemsNot) {
  AttachCutShortModem();
  const std::string damaged = state.Folder() + "/damaged.tmp";
  std::vector<std::string> lines = BackupLines();
  lines[2] = "85XX";
  Put(damaged, BackupText(lines));
  EXPECT_EQ(Run(Yes(damaged)), recovery::kFailed);
  EXPECT_TRUE(FlashIsImage());
  EXPECT_EQ(model().State(), sim::ModemState::kAt);
  EXPECT_EQ(Sent(kNvWrite), 0);
  EXPECT_NE(out.str().find("The NV items will not be restored: the backup " + damaged +
                           " is damaged: line 4"),
            std::string::npos)
      << out.str();
  EXPECT_NE(err.str().find("the firmware is back, the NV items are not"), std::string::npos)
      << err.str();
}

TEST_F(RecoverTest, NotConfirmedNothingIsWritten) {
  FailedUpdateBackup();
  AttachCutShortModem();
  std::istringstream no("n\n");
  EXPECT_EQ(recovery::Recover({}, no, out, err), recovery::kFailed);
  EXPECT_EQ(Sent(kBlockWrite), 0);
  EXPECT_EQ(err.str(), "vkm310-loader: not recovered\n");
}

// Without --port every port is probed, but a port where no downloader answered never gets a
// block: what it hears is the discovery's AT probe, the DM offline request and the closing
// request, none of which writes anything.
TEST_F(RecoverTest, PortNobodyNamedIsNeverWrittenTo) {
  FailedUpdateBackup(2);
  auto other = std::make_shared<platform::test::ScriptedDevice>();  // hears, never answers
  scoped.backend.Attach(1, other);
  AttachCutShortModem({}, 2);
  ASSERT_EQ(Run(Yes()), recovery::kRecovered) << err.str();
  EXPECT_TRUE(FlashIsImage());
  std::vector<std::string> heard;
  for (const auto& w : other->writes) {
    ASSERT_FALSE(w.bytes.size() >= 2 && w.bytes[0] == 0x7E && w.bytes[1] == kBlockWrite);
    heard.emplace_back(w.bytes.begin(), w.bytes.end());
  }
  // The AT probe, the offline request twice, the closing request once.
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0], "ATE0V0\r\n");
  EXPECT_EQ(heard[1], heard[2]);
  EXPECT_EQ(heard[3].substr(0, 2), "\x7E\x0A");
}

// Only a whole answer to the closing request, under a good FCS, makes a port a downloader's:
// another device that happens to send 7E 02 gets no block.
TEST_F(RecoverTest, DownloaderProbeTrustsOnlyAGoodFcs) {
  struct Case {
    const char* name;
    std::vector<BYTE> answer;
    bool downloader;
  };
  for (const Case& c : {Case{"good FCS", {0x7E, 0x02, 0x6A, 0xD3, 0x7E}, true},
                        Case{"bad FCS", {0x7E, 0x02, 0x00, 0x00, 0x7E}, false},
                        Case{"two bytes", {0x7E, 0x02}, false},
                        Case{"another code", {0x7E, 0x03, 0x00, 0x00, 0x7E}, false}}) {
    SCOPED_TRACE(c.name);
    auto device = std::make_shared<platform::test::ScriptedDevice>();
    device->otherwise = [&](platform::test::DeviceLine& line, const std::vector<BYTE>& bytes) {
      if (bytes.size() >= 2 && bytes[0] == 0x7E && bytes[1] == 0x0A)
        line.Send(line.NowUs() + 5000, c.answer);
    };
    scoped.backend.Attach(4, device);
    CModemLink link;
    EXPECT_EQ(update::ProbeDownloader(link, 4), c.downloader);
    EXPECT_EQ(g_hComm != INVALID_HANDLE_VALUE, c.downloader);
    link.ClosePort();
    scoped.backend.Detach(4);
  }
}

// Two modems need a recovery and no port is named: with --yes nothing is written anywhere; a
// technician is asked which one.
TEST_F(RecoverTest, TwoCandidatesAreRefusedWithYesAndAskedOtherwise) {
  FailedUpdateBackup(2);
  AttachCutShortModem({}, 2);
  auto second = std::make_shared<sim::InProcessModem>(
      [] {
        sim::Settings s;
        s.startInDownloader = true;
        return s;
      }(),
      &scoped.backend);
  scoped.backend.Attach(5, second);
  EXPECT_EQ(Run(Yes()), recovery::kFailed);
  EXPECT_EQ(err.str(),
            "vkm310-loader: more than one modem needs a recovery: COM2 (in its boot downloader), "
            "COM5 (in its boot downloader); name one with --port N\n");
  EXPECT_EQ(Sent(kBlockWrite), 0);
  EXPECT_EQ(second->Model().BlocksWritten(), 0);

  err.str("");
  std::istringstream answers("2\ny\n");
  ASSERT_EQ(recovery::Recover({}, answers, out, err), recovery::kRecovered) << err.str();
  EXPECT_NE(out.str().find("Which port"), std::string::npos);
  EXPECT_TRUE(FlashIsImage());
  EXPECT_EQ(model().Nv(), own);
  EXPECT_EQ(second->Model().BlocksWritten(), 0);
}

// After the flash the modem restarts with another version than the carried one: the recovery
// fails naming it, and no NV item is written into a modem that does not run the image.
TEST_F(RecoverTest, AnotherVersionAfterTheFlashWritesNoItem) {
  FailedUpdateBackup();
  AttachCutShortModem();
  int blocks = 0;
  model().SetObserver([&](const sim::Event& e) {
    if (e.kind != sim::Event::Kind::kDlRequest || e.bytes.empty()) return;
    if (e.bytes[0] == kBlockWrite) ++blocks;
    if (e.bytes[0] != 0x0A || blocks < 2000) return;
    const std::string other = "VKM310 FW TQZ9.9.9";
    std::copy(other.begin(), other.end() + 1, model().Flash().begin() + 0x100);
  });
  EXPECT_EQ(Run(Yes()), recovery::kFailed);
  EXPECT_NE(err.str().find("after the flash the modem reports firmware \"TQZ9.9.9\""),
            std::string::npos)
      << err.str();
  EXPECT_EQ(Sent(kNvWrite), 0);
}

// The probe's closing request restarted a downloader that then answers nothing at all: no
// image is written on a guess, and the technician is told what the modem answered.
TEST_F(RecoverTest, SilenceAfterTheProbesRestartWritesNoImage) {
  auto device = std::make_shared<platform::test::ScriptedDevice>();
  bool restarted = false;  // answers the probe's closing request, then nothing ever again
  device->otherwise = [&](platform::test::DeviceLine& line, const std::vector<BYTE>& bytes) {
    if (restarted || bytes.size() < 2 || bytes[0] != 0x7E || bytes[1] != 0x0A) return;
    restarted = true;
    line.Send(line.NowUs() + 5000, {0x7E, 0x02, 0x6A, 0xD3, 0x7E});
  };
  scoped.backend.Attach(1, device);
  recovery::Options options = Yes();
  options.port = 1;
  EXPECT_EQ(Run(options), recovery::kFailed);
  EXPECT_EQ(err.str(),
            "vkm310-loader: after its restart the modem on COM1 answers neither AT commands, nor "
            "DM requests, nor a block write: cut its power, then run vkm310-loader --recover "
            "again\n");
  int blockWrites = 0;
  for (const auto& w : device->writes)
    blockWrites += w.bytes.size() >= 2 && w.bytes[0] == 0x7E && w.bytes[1] == kBlockWrite;
  EXPECT_EQ(blockWrites, 1);  // the one that asked whether a downloader listens
}

// Another modem than the one whose update failed on that port waits in its downloader (the
// cables were changed): its firmware comes back, but the items of the other modem never go in,
// whether the port's record suggests them or they are named with --backup.
TEST_F(RecoverTest, AnotherModemOnThePortGetsTheFirmwareButNotTheItems) {
  FailedUpdateBackup();
  const std::string file = state.BackupPath();
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named with --backup" : "suggested by the port's record");
    sim::Settings other;
    other.nvSeed = 7;
    AttachCutShortModem(other);
    err.str("");
    EXPECT_EQ(Run(Yes(named ? file : "")), recovery::kFailed);
    EXPECT_TRUE(FlashIsImage());
    EXPECT_EQ(Sent(kNvWrite), 0);
    const std::string said = named ? "but the modem on COM1 has serial " + model().Serial()
                                   : "the firmware is back, the NV items are not: no update of "
                                     "the modem with serial " +
                                         model().Serial() + " that failed after its backup";
    EXPECT_NE(err.str().find(said), std::string::npos) << err.str();
    scoped.backend.Detach(1);
  }
}

// An update cut short in the middle of its flash (killed: it never sent the closing request),
// then the recovery, once for each boot code: the probe's closing request restarts the modem
// into its downloader, or into the half image, which answers AT commands and even reports the
// carried version (its text is in the first block). Either way the image is written whole and
// the modem's own items are put back.
class RecoverBootCodeTest : public RecoverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecoverBootCodeTest, KilledMidFlashThenRecoveredWhicheverItsBootCodeStarts) {
  FailedUpdateBackup();
  sim::Settings settings;
  settings.bootAnyImage = GetParam();
  AttachModem(settings);
  own = model().Nv();
  {
    // As the killed update left it: the first 300 blocks written, the line closed.
    CModemLink link;
    link.m_nProbePort = 1;
    ASSERT_TRUE(link.FindModem());
    ASSERT_TRUE(link.SetLinkMode(0));
    ASSERT_TRUE(link.GoOffline());
    BYTE request[1] = {0x3A};
    BYTE reply[100];
    int replyLength = 0;
    ASSERT_TRUE(link.DmTransact(request, 1, reply, sizeof reply, &replyLength, 0, 0));
    link.SetLinkMode(2);
    for (DWORD b = 0; b < 300; ++b) {
      link.m_abBlockPacket[0] = 0x11;
      link.m_abBlockPacket[1] = 0x00;
      const DWORD address = b * 512;
      for (int i = 0; i < 4; ++i)
        link.m_abBlockPacket[2 + i] = static_cast<BYTE>(address >> (24 - 8 * i));
      std::copy_n(kFirmwareImage + address, 512, link.m_abBlockPacket + 6);
      ASSERT_TRUE(link.DmTransact(link.m_abBlockPacket, kBlockPacketSize, reply, sizeof reply,
                                  &replyLength, 1, 0));
    }
  }
  model().Nv() = sim::NvStore::FactoryDefaults();
  ASSERT_EQ(model().State(), sim::ModemState::kDownloader);

  ASSERT_EQ(Run(Yes()), recovery::kRecovered) << err.str() << out.str();
  EXPECT_NE(out.str().find("Modem found on COM1, in its boot downloader"), std::string::npos);
  EXPECT_EQ(out.str().find("After its restart the modem answers AT commands") != std::string::npos,
            GetParam())
      << out.str();
  EXPECT_TRUE(FlashIsImage());
  EXPECT_EQ(model().Nv(), own);
  EXPECT_EQ(model().State(), sim::ModemState::kAt);
}

INSTANTIATE_TEST_SUITE_P(App, RecoverBootCodeTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("StartsAnyImage") : std::string("KeepsItsDownloader");
});

// --recover --json: the standard output holds one JSON object of schema 1 per line and nothing
// else: the recovery's lines as status events, what its search found, the progress bar, and
// last the result that main() writes.
class RecoverJsonTest : public RecoverTest {
 protected:
  // The recovery as the program runs it with --json, its result event included.
  int RunJson(recovery::Options options, std::istream& in) {
    recovery::JsonReport report(out);
    options.json = &report;
    const int status = recovery::Recover(options, in, report.Lines(), err);
    report.Result(status, err.str());
    return status;
  }
  // Every line of the output, parsed; a line that is not a JSON object of schema 1 with an
  // event fails the test.
  std::vector<nlohmann::json> Events() const {
    std::vector<nlohmann::json> events;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
      EXPECT_TRUE(event.is_object()) << line;
      if (!event.is_object()) continue;
      EXPECT_EQ(event.value("schema", 0), 1) << line;
      EXPECT_TRUE(event.contains("event") && event["event"].is_string()) << line;
      events.push_back(event);
    }
    EXPECT_TRUE(out.str().empty() || out.str().back() == '\n');
    return events;
  }
  static std::vector<nlohmann::json> Of(const std::vector<nlohmann::json>& events,
                                        const std::string& kind) {
    std::vector<nlohmann::json> of;
    for (const auto& e : events)
      if (e["event"] == kind) of.push_back(e);
    return of;
  }
};

// A found event: the modem on COM`port`, the mode it answered in (null: none), its serial
// ("": null).
nlohmann::json Found(int port, const char* mode, const std::string& serial) {
  return {{"schema", 1},
          {"event", "found"},
          {"port", port},
          {"mode", mode != nullptr ? nlohmann::json(mode) : nlohmann::json()},
          {"serial", serial.empty() ? nlohmann::json() : nlohmann::json(serial)}};
}

// A modem cut short on a port of two digits is recovered: found in its downloader, the flash's
// progress, found again running the carried image with its serial, and the result with the
// last line. No line is a progress line of the terminal.
TEST_F(RecoverJsonTest, RecoveryOnATwoDigitPortAsEvents) {
  FailedUpdateBackup(42);
  AttachCutShortModem({}, 42);
  recovery::Options options = Yes();
  options.port = 42;
  ASSERT_EQ(RunJson(options, noAnswer), recovery::kRecovered) << err.str() << out.str();
  EXPECT_TRUE(FlashIsImage());
  EXPECT_EQ(model().Nv(), own);

  const std::vector<nlohmann::json> events = Events();
  std::set<std::string> kinds;
  for (const auto& e : events) kinds.insert(e["event"]);
  EXPECT_EQ(kinds, (std::set<std::string>{"status", "found", "progress", "result"}));
  EXPECT_EQ(Of(events, "found"), (std::vector<nlohmann::json>{Found(42, "downloader", ""),
                                                              Found(42, "at", model().Serial())}));
  const std::vector<nlohmann::json> statuses = Of(events, "status");
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front()["text"], "Searching MODEM ...");
  std::vector<int> percents;
  for (const auto& e : Of(events, "progress")) percents.push_back(e["percent"]);
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(
      std::all_of(percents.begin(), percents.end(), [](int p) { return p >= 0 && p <= 100; }));
  EXPECT_NE(std::find(percents.begin(), percents.end(), 100), percents.end());
  EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());  // moves only
  for (const auto& e : statuses)
    EXPECT_EQ(e["text"].get<std::string>().rfind("Progress ", 0), std::string::npos) << e;

  const nlohmann::json& result = events.back();
  EXPECT_EQ(result["event"], "result");
  EXPECT_EQ(result["exit"], 0);
  EXPECT_EQ(result["status"], statuses.back()["text"]);
  EXPECT_EQ(result["status"].get<std::string>().rfind("Recovered: the modem on COM42 runs "
                                                      "firmware TQZ0.3.7",
                                                      0),
            0u)
      << result;
}

// What the search found, and the result of a recovery that does not happen: the reason of the
// failure (the error output, one line) as the result's status, and exit 1.
enum class Attached { kNothing, kRunning, kCutShort };

struct JsonFailureCase {
  const char* name;
  Attached attached;
  int port;  // where the modem is, and the port named (0: none named, nothing attached)
  bool yes;
  std::vector<nlohmann::json> found;
  const char* reason;
  const char* question;  // a status event before the result; "": none
};

class RecoverJsonFailureTest : public RecoverJsonTest,
                               public ::testing::WithParamInterface<JsonFailureCase> {};

TEST_P(RecoverJsonFailureTest, FoundAndTheReason) {
  const JsonFailureCase& c = GetParam();
  if (c.attached == Attached::kRunning) AttachModem({}, c.port);
  if (c.attached == Attached::kCutShort) AttachCutShortModem({}, c.port);
  recovery::Options options;
  options.port = c.port;
  options.yes = c.yes;
  EXPECT_EQ(RunJson(options, noAnswer), recovery::kFailed);
  const std::vector<nlohmann::json> events = Events();
  EXPECT_EQ(Of(events, "found"), c.found);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(
      events.back(),
      (nlohmann::json{{"schema", 1}, {"event", "result"}, {"exit", 1}, {"status", c.reason}}));
  if (*c.question != '\0') {
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2]["text"], c.question);
  }
  if (modem) {
    EXPECT_EQ(Sent(kBlockWrite), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    App, RecoverJsonFailureTest,
    ::testing::Values(
        JsonFailureCase{"RunsItsFirmware",
                        Attached::kRunning,
                        17,
                        true,
                        {Found(17, "at", "")},
                        "vkm310-loader: the modem on COM17 runs its firmware: use the update "
                        "(vkm310-loader --port 17)",
                        ""},
        JsonFailureCase{"NothingOnTheNamedPort",
                        Attached::kNothing,
                        99,
                        true,
                        {Found(99, nullptr, "")},
                        "vkm310-loader: no modem in its boot downloader or DM mode on COM99",
                        ""},
        JsonFailureCase{"NothingAnywhere",
                        Attached::kNothing,
                        0,
                        true,
                        {},
                        "vkm310-loader: no modem in its boot downloader or DM mode on COM1..COM9",
                        ""},
        // Without --yes the question is a status event, and the end of input answers no.
        JsonFailureCase{"QuestionAnsweredByTheEndOfInput",
                        Attached::kCutShort,
                        3,
                        false,
                        {Found(3, "downloader", "")},
                        "vkm310-loader: not recovered",
                        "Write firmware TQZ0.3.7 into the modem on COM3? [y/N] "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
