// The record of each NV backup: which updates were cut short and need a repair, what is shown
// for them, what the link's backup records of where it came from, and the backup an update
// holds as its own until it has ended.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../platform/scoped_env.h"
#include "../support/committed_backup.h"
#include "../support/nv_backup_text.h"
#include "file_text.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_store.h"
#include "ops_fixture.h"
#include "platform/process_identity.h"

namespace {

TEST(RecordTest, OnlyAnUpdateCutShortAndNotRepairedNeedsRepair) {
  struct Case {
    const char* program;
    const char* outcome;
    bool alive;
    bool repaired;
    bool cutShort;
    bool needsRepair;
    const char* shown;
  };
  const Case cases[] = {
      {"vkm310-loader", "failed at Download", false, false, true, true, "failed at Download"},
      {"vkm310-loader", "failed at NV Restore", true, false, true, true, "failed at NV Restore"},
      {"vkm310-loader", "running", false, false, true, true, "ended while running"},
      {"vkm310-loader", "running", true, false, false, false, "running"},
      {"vkm310-loader", "done", false, false, false, false, "done"},
      {"vkm310-nv", "running", false, false, false, false, "ended while running"},
      {"vkm310-loader", "failed at Download", false, true, true, false,
       "failed at Download; repaired 2027-01-15 08:00:00 by vkm310-nv restore"},
      {"vkm310-loader", "running", false, true, true, false,
       "ended while running; repaired 2027-01-15 08:00:00 by vkm310-nv restore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.outcome + (c.alive ? " alive" : " gone") +
                 (c.repaired ? " repaired" : ""));
    nvrecord::Record r;
    r.program = c.program;
    r.outcome = c.outcome;
    r.process = platform::SelfIdentity();
    if (!c.alive) r.process.startTicks += 1;  // the number now belongs to another process
    if (c.repaired) {
      std::tm when{};
      when.tm_year = 127;
      when.tm_mon = 0;
      when.tm_mday = 15;
      when.tm_hour = 8;
      when.tm_isdst = -1;
      r.repairedAt = std::mktime(&when);
      r.repairedBy = "vkm310-nv restore";
    }
    EXPECT_EQ(nvrecord::UpdateCutShort(r), c.cutShort);
    EXPECT_EQ(nvrecord::NeedsRepair(r), c.needsRepair);
    EXPECT_EQ(nvrecord::OutcomeText(r), c.shown);
  }
}

// The backup an update made is its own from its backup to its end, whatever happens to the
// name "vkm_bkup.tmp" meanwhile.
class OwnBackupTest : public OpsTest {};

TEST_F(OwnBackupTest, RecordSaysWhereTheBackupCameFromAndHowItEnded) {
  Start();
  link.m_strModemVersion = "TQZ0.2.9";
  link.m_strModemSerial = "0x8F2A11C4";
  ASSERT_TRUE(link.BackupNv());
  ASSERT_GE(link.m_nOwnBackup, 0);
  auto records = nvrecord::All(state.BackupPath());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, link.m_nOwnRecordId);
  EXPECT_EQ(records[0].program, "vkm310-loader");
  EXPECT_EQ(records[0].serial, "0x8F2A11C4");
  EXPECT_EQ(records[0].port, 1);
  EXPECT_EQ(records[0].device, "virtual:COM1");  // the device the machine says COM1 opens
  EXPECT_EQ(records[0].version, "TQZ0.2.9");
  EXPECT_EQ(records[0].outcome, nvrecord::kRunning);
  EXPECT_EQ(records[0].checksum, nvrecord::Checksum(Slurp(state.BackupPath())));
  EXPECT_EQ(records[0].process.pid, static_cast<long>(getpid()));
  EXPECT_FALSE(nvrecord::UpdateCutShort(records[0]));  // this process still runs

  const int own = link.m_nOwnBackup;
  link.EndOwnBackup("failed at Download");
  EXPECT_EQ(link.m_nOwnBackup, -1);
  EXPECT_EQ(link.m_nOwnRecordId, 0);
  EXPECT_EQ(fcntl(own, F_GETFD), -1);  // let go
  records = nvrecord::All(state.BackupPath());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].outcome, "failed at Download");
}

// A second backup of the same link ends the first without an outcome: only its own record
// takes the outcome of the update.
TEST_F(OwnBackupTest, OutcomeGoesToTheRecordOfThisLinksBackup) {
  Start();
  ASSERT_TRUE(link.BackupNv());
  model().Nv() = sim::NvStore::FactoryDefaults();
  ASSERT_TRUE(link.BackupNv());
  link.EndOwnBackup(nvrecord::kDone);
  const auto records = nvrecord::All(state.BackupPath());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].outcome, nvrecord::kRunning);
  EXPECT_EQ(records[1].outcome, nvrecord::kDone);
}

// A backup that cannot have its record would be a backup of no known modem: it is not kept,
// and the earlier backup stays where it was.
TEST_F(OwnBackupTest, BackupWithoutItsRecordFails) {
  Start();
  Put(state.BackupPath(), SoundBackup("E1"));
  Put(state.Folder() + "/" + nvrecord::kStoreName, std::string(4096, 'x'));
  EXPECT_FALSE(link.BackupNv());
  EXPECT_EQ(link.m_nOwnBackup, -1);
  EXPECT_EQ(link.m_nOwnRecordId, 0);
  EXPECT_EQ(Slurp(state.BackupPath()), SoundBackup("E1"));
  EXPECT_TRUE(nvfile::DatedCopies(state.BackupPath()).empty());
  ASSERT_FALSE(backend().traces.empty());
  EXPECT_EQ(backend().traces.back(), "NV backup record store unusable.");
  EXPECT_EQ(Requests(0x26), 0);  // the modem was not asked for its items
}

TEST_F(OwnBackupTest, RestoreWritesItsOwnItemsWhenAnotherBackupTookTheName) {
  Start();
  const sim::NvStore own = model().Nv();
  ASSERT_TRUE(link.BackupNv());
  // Another loader's backup of another modem becomes "vkm_bkup.tmp".
  const std::string others = SoundBackup("A5");
  ASSERT_GT(CommitBackup(state.BackupPath(), others), 0);
  model().Nv() = sim::NvStore::FactoryDefaults();  // as the flash leaves it

  ASSERT_TRUE(link.RestoreNv());
  EXPECT_EQ(model().Nv(), own);
  EXPECT_EQ(Slurp(state.BackupPath()), others);  // the other's, untouched
}

TEST_F(OwnBackupTest, RestoreRefusesItsBackupChangedInPlace) {
  Start();
  ASSERT_TRUE(link.BackupNv());
  std::string text = Slurp(state.BackupPath());
  text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';  // still a sound file
  Put(state.BackupPath(), text);                                     // written into the same file
  requests.clear();
  EXPECT_FALSE(link.RestoreNv());
  EXPECT_EQ(Requests(0x27), 0);  // no item written
  ASSERT_FALSE(backend().traces.empty());
  EXPECT_EQ(backend().traces.back(), "NV backup changed since it was made.");
}

}  // namespace
