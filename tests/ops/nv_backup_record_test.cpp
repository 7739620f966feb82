// The record beside each NV backup: what it holds, what a damaged one is, which backups the
// pruning must keep, and the backup an update holds as its own until it has ended.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_text.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "ops_fixture.h"
#include "platform/data_files.h"
#include "platform/process_identity.h"

namespace {

nvrecord::Record Sample() {
  nvrecord::Record r;
  r.program = "vkm310-loader";
  r.port = 3;
  r.version = "TQZ0.2.9";
  r.time = 1'800'000'000;
  r.checksum = nvrecord::Checksum("1\n852720\n");
  r.outcome = nvrecord::kRunning;
  r.process = platform::SelfIdentity();
  return r;
}

class RecordTest : public ::testing::Test {
 protected:
  std::string Backup() const { return state.BackupPath(); }
  TempStateFolder state;
};

TEST_F(RecordTest, WrittenAndReadBackWithAnUntrustedVersionMadePrintable) {
  nvrecord::Record r = Sample();
  r.version = std::string("TQZ\r\n0.2\x01", 9) + std::string(200, 'x');
  ASSERT_TRUE(nvrecord::Create(Backup(), r));
  nvrecord::Record second = Sample();  // the same second: a name of its own
  ASSERT_TRUE(nvrecord::Create(Backup(), second));
  EXPECT_NE(r.path, second.path);

  const auto all = nvrecord::All(Backup());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].path, r.path);
  EXPECT_EQ(all[0].version.substr(0, 9), "TQZ??0.2?");
  EXPECT_LE(all[0].version.size(), 64u);
  EXPECT_EQ(all[0].port, 3);
  EXPECT_EQ(all[0].time, r.time);
  EXPECT_EQ(all[0].checksum, r.checksum);
  EXPECT_EQ(all[0].process.pid, r.process.pid);
  // Its backups are not taken for dated copies, nor it for one of theirs.
  EXPECT_TRUE(nvfile::DatedCopies(Backup()).empty());

  r.outcome = "failed at Download";
  ASSERT_TRUE(nvrecord::Update(r));
  nvrecord::Record read;
  ASSERT_TRUE(nvrecord::Read(r.path, read));
  EXPECT_EQ(read.outcome, "failed at Download");
}

TEST_F(RecordTest, DamagedRecordIsNoRecord) {
  const std::string good =
      "program=vkm310-loader\nport=3\nversion=TQZ0.2.9\ntime=1800000000\n"
      "backup=0123456789abcdef\noutcome=running\npid=1\nstarted=2\nboot=x\n";
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  const std::vector<Case> cases = {
      {"Whole", good, true},
      {"FieldOfALaterVersion", good + "serial=12\n", true},
      {"CutShort", good.substr(0, good.size() - 3), false},
      {"NoPort",
       "program=vkm310-loader\nversion=x\ntime=1\nbackup=0123456789abcdef\noutcome=done\n", false},
      {"PortZero", "port=0\n" + good, false},
      {"PortNotANumber", "port=COM3\n" + good, false},
      {"ChecksumNotHex", "backup=0123456789abcdeg\n" + good, false},
      {"ChecksumShort", "backup=0123\n" + good, false},
      {"EmptyOutcome", "outcome=\n" + good, false},
      {"ControlCharacter", "version=a\x01\n" + good, false},
      {"NoEquals", "garbage\n" + good, false},
      {"Huge", good + std::string(5000, 'x') + "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = state.Folder() + "/vkm_bkup-record-20261201-100000-0000.txt";
    Put(path, c.text);
    nvrecord::Record r;
    EXPECT_EQ(nvrecord::Read(path, r), c.read);
    EXPECT_EQ(nvrecord::All(Backup()).size(), c.read ? 1u : 0u);
  }
}

TEST_F(RecordTest, UpdateCutShortOnlyForAnUpdateThatStoppedBetweenBackupAndEnd) {
  struct Case {
    const char* program;
    const char* outcome;
    bool alive;
    bool cutShort;
    const char* shown;
  };
  const Case cases[] = {
      {"vkm310-loader", "failed at Download", false, true, "failed at Download"},
      {"vkm310-loader", "failed at NV Restore", true, true, "failed at NV Restore"},
      {"vkm310-loader", "running", false, true, "ended while running"},
      {"vkm310-loader", "running", true, false, "running"},
      {"vkm310-loader", "done", false, false, "done"},
      {"vkm310-nv", "running", false, false, "ended while running"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.outcome + (c.alive ? " alive" : " gone"));
    nvrecord::Record r = Sample();
    r.program = c.program;
    r.outcome = c.outcome;
    if (!c.alive) r.process.startTicks += 1;  // the number now belongs to another process
    EXPECT_EQ(nvrecord::UpdateCutShort(r), c.cutShort);
    EXPECT_EQ(nvrecord::OutcomeText(r), c.shown);
  }
}

// Ten dated copies are kept, and besides them the items of an update that has not ended well:
// they may be the only copy of that modem's items.
TEST_F(RecordTest, PruningKeepsTheItemsOfAFailedUpdate) {
  auto write = [&](const std::string& content) {
    nvfile::PendingBackup backup(Backup());
    std::FILE* file = backup.Open();
    ASSERT_NE(file, nullptr);
    std::fputs(content.c_str(), file);
    ASSERT_TRUE(backup.Commit());
  };
  const std::string failed = "1\n852700\n";
  write(failed);
  nvrecord::Record r = Sample();
  r.checksum = nvrecord::Checksum(failed);
  r.outcome = "failed at Download";
  ASSERT_TRUE(nvrecord::Create(Backup(), r));
  nvrecord::Record ended = Sample();  // a backup long gone that ended well
  ended.checksum = nvrecord::Checksum("1\n8527FF\n");
  ended.outcome = nvrecord::kDone;
  ASSERT_TRUE(nvrecord::Create(Backup(), ended));

  for (int i = 1; i <= 13; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "1\n8527%02X\n", i);
    write(line);
  }
  const auto copies = nvfile::DatedCopies(Backup());
  ASSERT_EQ(copies.size(), 11u);
  EXPECT_EQ(Slurp(copies.front()), failed);
  EXPECT_EQ(Slurp(copies[1]), "1\n852703\n");
  const auto records = nvrecord::All(Backup());
  ASSERT_EQ(records.size(), 1u);  // the record of the backup that is gone went with it
  EXPECT_EQ(records[0].outcome, "failed at Download");
}

// The backup an update made is its own from its backup to its end, whatever happens to the
// name "vkm_bkup.tmp" meanwhile.
class OwnBackupTest : public OpsTest {};

TEST_F(OwnBackupTest, RecordSaysWhereTheBackupCameFromAndHowItEnded) {
  Start();
  link.m_strModemVersion = "TQZ0.2.9";
  ASSERT_TRUE(link.BackupNv());
  ASSERT_GE(link.m_nOwnBackup, 0);
  auto records = nvrecord::All(state.BackupPath());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].program, "vkm310-loader");
  EXPECT_EQ(records[0].port, 1);
  EXPECT_EQ(records[0].version, "TQZ0.2.9");
  EXPECT_EQ(records[0].outcome, nvrecord::kRunning);
  EXPECT_EQ(records[0].checksum, nvrecord::Checksum(Slurp(state.BackupPath())));
  EXPECT_EQ(records[0].process.pid, static_cast<long>(getpid()));
  EXPECT_FALSE(nvrecord::UpdateCutShort(records[0]));  // this process still runs

  const int own = link.m_nOwnBackup;
  link.EndOwnBackup("failed at Download");
  EXPECT_EQ(link.m_nOwnBackup, -1);
  EXPECT_EQ(fcntl(own, F_GETFD), -1);  // let go
  records = nvrecord::All(state.BackupPath());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].outcome, "failed at Download");
}

TEST_F(OwnBackupTest, RestoreWritesItsOwnItemsWhenAnotherBackupTookTheName) {
  Start();
  const sim::NvStore own = model().Nv();
  ASSERT_TRUE(link.BackupNv());
  // Another loader's backup of another modem becomes "vkm_bkup.tmp".
  nvfile::PendingBackup other(state.BackupPath());
  std::FILE* file = other.Open();
  ASSERT_NE(file, nullptr);
  std::fputs("1\n8527A50001020304\n", file);
  ASSERT_TRUE(other.Commit());
  model().Nv() = sim::NvStore::FactoryDefaults();  // as the flash leaves it

  ASSERT_TRUE(link.RestoreNv());
  EXPECT_EQ(model().Nv(), own);
  EXPECT_EQ(Slurp(state.BackupPath()), "1\n8527A50001020304\n");  // the other's, untouched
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
