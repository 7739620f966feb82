// vkm310-nv's commands against the in-process virtual modem on virtual time: a backup and a
// restore put back what the modem held, a chosen copy can be restored, a damaged file is
// refused before anything is sent, and the list shows every file as it is.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../ops/file_text.h"
#include "../support/committed_backup.h"
#include "../support/nv_backup_text.h"
#include "app/nv/nv_tool.h"
#include "link/modem_link.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_store.h"
#include "platform/process_identity.h"
#include "sim/in_process_modem.h"
#include "sim/serial_number.h"
#include "tool_fixture.h"

namespace {

using NvToolTest = ToolTest;

TEST_F(NvToolTest, BackupThenRestoreBringsBackWhatTheModemHeld) {
  AttachModem();
  const sim::NvStore original = model().Nv();
  ASSERT_EQ(nvtool::Backup(0, out, err), nvtool::kDone) << err.str();
  EXPECT_NE(out.str().find("Backup written: " + state.BackupPath()), std::string::npos);
  EXPECT_EQ(model().State(), sim::ModemState::kAt);  // reset and waited for: as it was found
  const int resets = model().ResetCount();

  model().Nv() = sim::NvStore::FactoryDefaults();  // as a flash leaves it
  ASSERT_EQ(nvtool::Restore({state.BackupPath(), 0, true}, noAnswer, out, err), nvtool::kDone)
      << err.str();
  EXPECT_EQ(model().Nv(), original);
  EXPECT_EQ(model().ResetCount(), resets + 1);
  EXPECT_EQ(model().State(), sim::ModemState::kAt);
  // Each held signals and shutdown back while it talked to the modem.
  ASSERT_EQ(scoped.backend.updateMarks.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(scoped.backend.updateMarks[i].started, i % 2 == 0);
}

TEST_F(NvToolTest, RestoreOfAChosenDatedCopy) {
  AttachModem();
  const sim::NvStore first = model().Nv();
  ASSERT_EQ(nvtool::Backup(0, out, err), nvtool::kDone);
  model().Nv() = sim::NvStore::FactoryDefaults();
  ASSERT_EQ(nvtool::Backup(0, out, err), nvtool::kDone);  // the factory items, now current
  const auto copies = nvfile::DatedCopies(state.BackupPath());
  ASSERT_EQ(copies.size(), 1u);

  std::istringstream yes("y\n");
  ASSERT_EQ(nvtool::Restore({copies[0]}, yes, out, err), nvtool::kDone) << err.str();
  EXPECT_EQ(model().Nv(), first);
  EXPECT_NE(out.str().find("51 items, 0 not read"), std::string::npos);
}

TEST_F(NvToolTest, NotConfirmedNothingIsSent) {
  AttachModem();
  ASSERT_EQ(nvtool::Backup(0, out, err), nvtool::kDone);
  model().GetWireLog()->Clear();
  std::istringstream no("n\n");
  EXPECT_EQ(nvtool::Restore({state.BackupPath()}, no, out, err), nvtool::kFailed);
  // The modem was found and asked its version and serial over AT; no DM request went out.
  for (const auto& r : model().GetWireLog()->Requests())
    EXPECT_EQ(r.form, sim::WireRequest::Form::kAtText);
  EXPECT_EQ(model().State(), sim::ModemState::kAt);
}

TEST_F(NvToolTest, DamagedFileIsRefusedBeforeAnythingIsSent) {
  AttachModem();
  const std::string damaged = state.Folder() + "/damaged.tmp";
  std::vector<std::string> lines = BackupLines();
  lines[2] = "85XX";
  Put(damaged, BackupText(lines));
  EXPECT_EQ(nvtool::Restore({damaged, 0, true}, noAnswer, out, err), nvtool::kFailed);
  EXPECT_EQ(err.str(), "vkm310-nv: backup file damaged: line 4\n");
  err.str("");
  const std::string missing = state.Folder() + "/missing.tmp";
  EXPECT_EQ(nvtool::Restore({missing, 0, true}, noAnswer, out, err), nvtool::kFailed);
  EXPECT_EQ(err.str(), "vkm310-nv: cannot read " + missing + ": No such file or directory\n");
  EXPECT_TRUE(scoped.backend.opens.empty());
}

TEST_F(NvToolTest, ListShowsEveryFileNewestFirst) {
  Put(state.BackupPath(), BackupWithPlaceholders({1}));
  Put(state.Folder() + "/vkm_bkup-20261201-100000-0000.tmp", SoundBackup());  // sound
  Put(state.Folder() + "/vkm_bkup-20261202-100000-0000.tmp",
      "51\n" + ItemLine(0) + "\n");                                            // truncated
  Put(state.Folder() + "/vkm_bkup-20261203-100000-0000.tmp", "51\n85266B\n");  // a read

  ASSERT_EQ(nvtool::List(out, err), nvtool::kDone);
  std::istringstream lines(out.str());
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) shown.push_back(line);
  ASSERT_EQ(shown.size(), 4u) << out.str();
  EXPECT_NE(shown[0].find("51 items, 1 not read  ok"), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find(state.BackupPath()), std::string::npos);
  EXPECT_NE(shown[1].find("damaged: line 2"), std::string::npos) << shown[1];
  EXPECT_NE(shown[1].find("20261203"), std::string::npos);
  EXPECT_NE(shown[2].find("damaged: line 3"), std::string::npos) << shown[2];
  EXPECT_NE(shown[3].find("51 items, 0 not read  ok"), std::string::npos) << shown[3];
}

struct FailureCase {
  const char* name;
  bool modem;
  bool wrongSpc;
  const char* error;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class NvToolFailureTest : public NvToolTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NvToolFailureTest, SaysWhyInOneLine) {
  sim::Settings settings;
  settings.faults.wrongSpcReply = GetParam().wrongSpc;
  if (GetParam().modem) AttachModem(settings);
  Put(state.BackupPath(), "1\n852720\n");
  EXPECT_EQ(nvtool::Backup(0, out, err), nvtool::kFailed);
  EXPECT_EQ(err.str(), GetParam().error);
  EXPECT_EQ(Slurp(state.BackupPath()), "1\n852720\n");  // the earlier backup untouched
  if (GetParam().modem) {
    EXPECT_EQ(model().State(), sim::ModemState::kAt);  // left as found
  }
}

INSTANTIATE_TEST_SUITE_P(App, NvToolFailureTest,
                         ::testing::Values(FailureCase{"NoModem", false, false,
                                                       "vkm310-nv: no modem found on COM1..COM9\n"},
                                           FailureCase{"WrongSpc", true, true,
                                                       "vkm310-nv: SPC refused by the modem\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// After an update that failed in its NV restore the modem is still in its DM mode, with the
// new firmware's factory items: the restore finds it there.
TEST_F(NvToolTest, RestoreFindsAModemLeftInDmMode) {
  AttachModem();
  const sim::NvStore original = model().Nv();
  ASSERT_EQ(nvtool::Backup(0, out, err), nvtool::kDone) << err.str();
  {
    CModemLink link;  // as the update leaves it: DM mode, offline, factory items
    ASSERT_TRUE(link.FindModem());
    ASSERT_TRUE(link.SetLinkMode(0));
    ASSERT_TRUE(link.GoOffline());
  }
  model().Nv() = sim::NvStore::FactoryDefaults();
  ASSERT_EQ(model().State(), sim::ModemState::kDm);
  ASSERT_EQ(nvtool::Restore({state.BackupPath(), 0, true}, noAnswer, out, err), nvtool::kDone)
      << err.str();
  EXPECT_NE(out.str().find("Modem found on COM1, in its DM mode"), std::string::npos);
  EXPECT_NE(out.str().find("Modem found on COM1: firmware TQZ0.2.9, serial " + model().Serial()),
            std::string::npos)
      << out.str();
  EXPECT_EQ(model().Nv(), original);
  EXPECT_EQ(model().State(), sim::ModemState::kAt);
}

TEST_F(NvToolTest, RestoreRefusedOnBattery) {
  AttachModem();
  Put(state.BackupPath(), SoundBackup());
  scoped.backend.SetAcLine(AC_LINE_OFFLINE);
  EXPECT_EQ(nvtool::Restore({state.BackupPath(), 0, true}, noAnswer, out, err), nvtool::kFailed);
  EXPECT_NE(err.str().find("battery"), std::string::npos);
  EXPECT_TRUE(scoped.backend.opens.empty());
}

// Without a file, the restore takes the backup of this modem's update that failed after its
// backup, and only when the modem's newest record says so: chosen by the modem's serial,
// wherever the backup was made, in the order the records were made, never by their clock. A
// guess would write one modem's items into another.
const std::string kBackupA = SoundBackup("0A");
const std::string kBackupB = SoundBackup("0B");
constexpr char kOwn[] = "own";  // the serial of the modem on COM1

struct RecordSpec {
  int port;
  const char* outcome;
  bool alive = false;  // its program still runs
  std::string content = kBackupA;
  const char* program = "vkm310-loader";
  const char* serial = kOwn;
  std::time_t ahead = 0;  // its time this far ahead of the others' (a clock set wrong)
  bool repaired = false;
};

struct ChoiceCase {
  const char* name;
  int port;
  std::vector<RecordSpec> records;  // oldest first
  const char* said;                 // on the output when taken, on the error otherwise
  bool taken;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class NvToolChoiceTest : public NvToolTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(NvToolChoiceTest, TakesOnlyTheBackupOfThisModemsFailedUpdate) {
  const ChoiceCase& c = GetParam();
  AttachModem();
  // The failed update's items in a dated copy; a newer backup of another modem is current.
  const std::string dated = state.Folder() + "/vkm_bkup-20261201-100000-0000.tmp";
  Put(dated, kBackupA);
  Put(state.BackupPath(), kBackupB);
  std::time_t time = 1'800'000'000;
  for (const RecordSpec& spec : c.records) {
    nvrecord::Record record;
    record.program = spec.program;
    record.serial = std::string(spec.serial) == kOwn ? model().Serial() : spec.serial;
    record.port = spec.port;
    record.version = "TQZ0.2.9";
    record.time = (time += 60) + spec.ahead;
    record.checksum = nvrecord::Checksum(spec.content);
    record.outcome = spec.outcome;
    if (spec.alive) record.process = platform::SelfIdentity();
    nvrecord::Store store;
    ASSERT_TRUE(store.Open(state.BackupPath()) && store.Insert(record));
    if (spec.repaired) {
      ASSERT_TRUE(store.MarkRepaired(record.id, "vkm310-nv restore", time));
    }
  }
  const sim::NvStore before = model().Nv();
  const int result = nvtool::Restore({"", c.port, true}, noAnswer, out, err);
  if (c.taken) {
    EXPECT_EQ(result, nvtool::kDone) << err.str();
    EXPECT_NE(out.str().find(c.said), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Restore " + dated), std::string::npos) << out.str();
    EXPECT_NE(model().Nv(), before);  // the first item written back
    // Repaired now: the next restore does not take it again.
    EXPECT_FALSE(nvrecord::NeedsRepair(nvrecord::All(state.BackupPath()).back()));
  } else {
    EXPECT_EQ(result, nvtool::kFailed);
    EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("name the backup FILE"), std::string::npos) << err.str();
    EXPECT_EQ(model().Nv(), before);
    for (const auto& r : model().GetWireLog()->Requests())
      EXPECT_EQ(r.form, sim::WireRequest::Form::kAtText);  // nothing but the modem's questions
  }
}

INSTANTIATE_TEST_SUITE_P(
    App, NvToolChoiceTest,
    ::testing::Values(
        ChoiceCase{"FailedAtDownload",
                   1,
                   {{1, "failed at Download"}},
                   "failed at Download: taking its backup",
                   true},
        ChoiceCase{"FailedAtRestoreAfterAnEarlierSuccess",
                   1,
                   {{1, "done", false, kBackupB}, {1, "failed at NV Restore"}},
                   "failed at NV Restore: taking its backup",
                   true},
        ChoiceCase{"ProgramGoneMidUpdate",
                   1,
                   {{1, "running"}},
                   "ended while running: taking its backup",
                   true},
        ChoiceCase{"FailedOnAnotherPortBeforeItsCableMoved",
                   1,
                   {{2, "failed at Download"}},
                   "failed at Download: taking its backup",
                   true},
        ChoiceCase{"NewestEndedWell",
                   1,
                   {{1, "failed at Download"}, {1, "done", false, kBackupB}},
                   "that failed after its backup",
                   false},
        // By the clock the failed update would be the newest.
        ChoiceCase{
            "FailedRecordDatedAYearAhead",
            1,
            {{1, "failed at Download", false, kBackupA, "vkm310-loader", kOwn, 365 * 24 * 3600},
             {1, "done", false, kBackupB}},
            "that failed after its backup",
            false},
        // This modem's update failed before its backup, so the port's last record is another's.
        ChoiceCase{"OnlyAnotherModemsRecordOnThePort",
                   1,
                   {{1, "failed at Download", false, kBackupA, "vkm310-loader", "0THER"}},
                   "no update of the modem with serial",
                   false},
        ChoiceCase{"AlreadyRepaired",
                   1,
                   {{1, "failed at Download", false, kBackupA, "vkm310-loader", kOwn, 0, true}},
                   "repaired",
                   false},
        ChoiceCase{"StillRunning", 1, {{1, "running", true}}, "running", false},
        ChoiceCase{"NoPortNamed", 0, {{1, "failed at Download"}}, "which modem?", false},
        ChoiceCase{"ItsBackupIsGone",
                   1,
                   {{1, "failed at Download", false, SoundBackup("0C")}},
                   "is gone or damaged",
                   false},
        ChoiceCase{"BackupAloneIsNoUpdate",
                   1,
                   {{1, "running", false, kBackupA, "vkm310-nv"}},
                   "that failed after its backup",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each way a backup could go into a modem it did not come from ends with nothing written and a
// message that says why.
struct WrongModemCase {
  const char* name;
  // On COM2: nothing, another modem with its own serial, or a modem whose port another program
  // holds open.
  enum { kNone, kModem, kHeld } second;
  bool noSerial = false;          // the modem on COM1 tells no serial
  const char* recordSerial = "";  // the backup's record: "" none, kOwn, or another serial
  int port = 1;                   // the restore's --port (0: none)
  const char* damage = "";        // a foreign backup: "outside", "missing"
  const char* said;
};

void PrintTo(const WrongModemCase& c, std::ostream* os) {
  *os << c.name;
}

class NvToolWrongModemTest : public NvToolTest,
                             public ::testing::WithParamInterface<WrongModemCase> {};

TEST_P(NvToolWrongModemTest, NothingIsWrittenAndTheMessageSaysWhy) {
  const WrongModemCase& c = GetParam();
  sim::Settings first;
  first.noSerial = c.noSerial;
  AttachModem(first);
  std::shared_ptr<sim::InProcessModem> second;
  std::unique_ptr<platform::SerialPort> held;
  if (c.second != WrongModemCase::kNone) {
    sim::Settings s;
    s.nvSeed = 2;
    second = std::make_shared<sim::InProcessModem>(s, &scoped.backend);
    scoped.backend.Attach(2, second);
    if (c.second == WrongModemCase::kHeld) held = scoped.backend.OpenSerial(L"COM2:");
  }
  std::vector<std::string> lines = BackupLines("0A");
  if (std::string(c.damage) == "outside") lines[5] = "8527FF";
  if (std::string(c.damage) == "missing") lines.erase(lines.begin() + 7);
  const std::string file = state.Folder() + "/other.tmp";
  Put(file, BackupText(lines));
  if (*c.recordSerial != '\0') {
    nvrecord::Record record;
    record.program = "vkm310-loader";
    record.serial = std::string(c.recordSerial) == kOwn ? sim::DerivedSerial(1) : c.recordSerial;
    record.port = 1;
    record.time = 1'800'000'000;
    record.checksum = nvrecord::Checksum(BackupText(lines));
    record.outcome = "failed at NV Restore";
    nvrecord::Store store;
    ASSERT_TRUE(store.Open(state.BackupPath()) && store.Insert(record));
  }
  const sim::NvStore before = model().Nv();
  EXPECT_EQ(nvtool::Restore({file, c.port, true}, noAnswer, out, err), nvtool::kFailed);
  EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str() << out.str();
  EXPECT_EQ(model().Nv(), before);
  for (const auto& r : model().GetWireLog()->Requests())
    EXPECT_EQ(r.form, sim::WireRequest::Form::kAtText);
  if (second) {
    EXPECT_EQ(second->Model().State(), sim::ModemState::kAt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    App, NvToolWrongModemTest,
    ::testing::Values(
        WrongModemCase{"SerialsDiffer", WrongModemCase::kNone, false, "B0B0B0B0B0B", 1, "",
                       "holds the NV items of the modem with serial B0B0B0B0B0B, but the modem "
                       "on COM1 has serial "},
        WrongModemCase{"ModemTellsNoSerialAndOnlyYesIsGiven", WrongModemCase::kNone, true, kOwn, 1,
                       "", "not written: the modem's serial could not be checked"},
        WrongModemCase{"NoRecordOfTheFileAndOnlyYesIsGiven", WrongModemCase::kNone, false, "", 1,
                       "", "not written: the modem's serial could not be checked"},
        WrongModemCase{"TwoModemsAndNoPortNamed", WrongModemCase::kModem, false, kOwn, 0, "",
                       "COM1 COM2: more than one port may hold the modem; name the port with "
                       "--port N"},
        WrongModemCase{"APortHeldByAnotherProgramAndNoPortNamed", WrongModemCase::kHeld, false,
                       kOwn, 0, "",
                       "COM1 COM2 (held by another program): more than one port may hold the "
                       "modem; name the port with --port N"},
        WrongModemCase{"AnItemOutsideTheList", WrongModemCase::kNone, false, kOwn, 1, "outside",
                       "backup file damaged: line 7"},
        WrongModemCase{"AnItemMissing", WrongModemCase::kNone, false, kOwn, 1, "missing",
                       "backup file damaged: line"}),
    [](const auto& info) { return std::string(info.param.name); });

// A serial unknown on one side is a question for a person: answered yes, or --unverified-modem,
// the items go in.
TEST_F(NvToolTest, UnknownSerialIsAskedAndAPersonMayAnswerIt) {
  sim::Settings settings;
  settings.noSerial = true;
  AttachModem(settings);
  const sim::NvStore original = model().Nv();
  ASSERT_EQ(nvtool::Backup(1, out, err), nvtool::kDone) << err.str();
  model().Nv() = sim::NvStore::FactoryDefaults();
  std::istringstream yes("y\n");
  ASSERT_EQ(nvtool::Restore({state.BackupPath(), 1, true}, yes, out, err), nvtool::kDone)
      << err.str();
  EXPECT_NE(out.str().find("The modem on COM1 tells no serial number"), std::string::npos)
      << out.str();
  EXPECT_EQ(model().Nv(), original);

  model().Nv() = sim::NvStore::FactoryDefaults();
  ASSERT_EQ(nvtool::Restore({state.BackupPath(), 1, true, true}, noAnswer, out, err), nvtool::kDone)
      << err.str();
  EXPECT_EQ(model().Nv(), original);
}

// Another loader on the bench commits a backup while this restore talks to its modem: the
// backup it chose took a dated copy's name meanwhile, and exactly its items are written.
TEST_F(NvToolTest, AnotherLoadersCommitWhileTheChoiceIsMadeChangesNothing) {
  AttachModem();
  const sim::NvStore original = model().Nv();
  ASSERT_EQ(nvtool::Backup(1, out, err), nvtool::kDone) << err.str();
  // As an update that failed after this backup would have recorded it.
  nvrecord::Record record = nvrecord::All(state.BackupPath()).back();
  record.program = "vkm310-loader";
  record.outcome = "failed at NV Restore";
  nvrecord::Store store;
  ASSERT_TRUE(store.Open(state.BackupPath()) && store.Insert(record));
  model().Nv() = sim::NvStore::FactoryDefaults();
  bool committed = false;
  model().SetObserver([&](const sim::Event& e) {
    if (committed || e.kind != sim::Event::Kind::kAtCommand ||
        e.text.find("GSN") == std::string::npos)
      return;
    committed = true;
    ASSERT_NE(CommitBackup(state.BackupPath(), SoundBackup("0B"), 2, "failed at Download"), 0);
  });
  ASSERT_EQ(nvtool::Restore({"", 1, true}, noAnswer, out, err), nvtool::kDone) << err.str();
  ASSERT_TRUE(committed);
  EXPECT_EQ(model().Nv(), original);
  EXPECT_EQ(Slurp(state.BackupPath()), SoundBackup("0B"));
}

// The list says where each backup came from and how its update ended.
TEST_F(NvToolTest, ListShowsEachBackupsRecord) {
  AttachModem();
  ASSERT_EQ(nvtool::Backup(1, out, err), nvtool::kDone) << err.str();
  out.str("");
  ASSERT_EQ(nvtool::List(out, err), nvtool::kDone);
  EXPECT_NE(out.str().find("by vkm310-nv on COM1 from the modem with serial " + model().Serial() +
                           ", firmware TQZ0.2.9: done"),
            std::string::npos)
      << out.str();
}

}  // namespace
