// The record store: what a record holds when read back, the order of the records, what a
// damaged store or a tampered row is, the store on a file system without WAL, and the text
// records of earlier versions read in once.
#include "ops/nv_record_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/nv_backup_text.h"
#include "file_text.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_record_choice.h"
#include "ops/nv_text_records.h"
#include "platform/process_identity.h"
#include "temp_state_folder.h"

namespace {

namespace fs = std::filesystem;

nvrecord::Record Sample(const std::string& mark = "01") {
  nvrecord::Record r;
  r.serial = "0x8F2A11C4";
  r.port = 3;
  r.device = "/dev/ttyUSB0";
  r.version = "TQZ0.2.9";
  r.time = 1'800'000'000;
  r.checksum = nvrecord::Checksum(SoundBackup(mark));
  r.program = "vkm310-loader";
  r.process = platform::SelfIdentity();
  r.outcome = nvrecord::kRunning;
  return r;
}

class StoreTest : public ::testing::Test {
 public:
  std::string Backup() const { return state.BackupPath(); }
  std::string StorePath() const { return state.Folder() + "/" + nvrecord::kStoreName; }
  bool Insert(nvrecord::Record& record) {
    nvrecord::Store store;
    return store.Open(Backup()) && store.Insert(record);
  }
  // Runs `sql` on the store as another program (or a person) might.
  void Tamper(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  // Commits a backup of `content` with a record; false when the commit fails.
  bool CommitBackup(const std::string& content) {
    nvfile::PendingBackup backup(Backup());
    std::FILE* file = backup.Open();
    if (file == nullptr) return false;
    std::fputs(content.c_str(), file);
    nvrecord::Record record = Sample();
    record.checksum = nvrecord::Checksum(content);
    return backup.Commit(record);
  }
  TempStateFolder state;
};

TEST_F(StoreTest, RecordReadBackAsWrittenWithTheModemsTextsMadePrintable) {
  nvrecord::Record r = Sample();
  r.serial = std::string("8F\r\n2A\x01", 7) + std::string(100, 'x');
  r.version = std::string(
      "TQZ\x7F"
      "0.2.9",
      9);
  r.device = "/dev/serial/by-path/" + std::string(300, 'p');
  r.repairedAt = 0;
  ASSERT_TRUE(Insert(r));
  EXPECT_GT(r.id, 0);
  nvrecord::Record second = Sample("02");
  ASSERT_TRUE(Insert(second));
  EXPECT_GT(second.id, r.id);

  const auto all = nvrecord::All(Backup());
  ASSERT_EQ(all.size(), 2u);
  const nvrecord::Record& read = all[0];
  EXPECT_EQ(read.id, r.id);
  EXPECT_EQ(read.serial, "8F??2A?" + std::string(57, 'x'));
  EXPECT_EQ(read.version, "TQZ?0.2.9");
  EXPECT_EQ(read.device.size(), nvrecord::kMaxDeviceLength);
  EXPECT_EQ(read.port, 3);
  EXPECT_EQ(read.time, r.time);
  EXPECT_EQ(read.checksum, r.checksum);
  EXPECT_EQ(read.program, "vkm310-loader");
  EXPECT_EQ(read.process.pid, r.process.pid);
  EXPECT_EQ(read.process.startTicks, r.process.startTicks);
  EXPECT_EQ(read.process.bootId, r.process.bootId);
  EXPECT_EQ(read.outcome, nvrecord::kRunning);
  EXPECT_EQ(read.repairedAt, 0);
  EXPECT_EQ(read.repairedBy, "");
  // What Insert handed back is what is read back.
  EXPECT_EQ(r.serial, read.serial);
  EXPECT_EQ(r.device, read.device);

  ASSERT_TRUE(nvrecord::SetOutcome(Backup(), r.id, "failed at Download"));
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(nvrecord::MarkRepaired(Backup(), r.id, "vkm310-nv restore"));
  const auto changed = nvrecord::All(Backup());
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].outcome, "failed at Download");
  EXPECT_GE(changed[0].repairedAt, before);
  EXPECT_EQ(changed[0].repairedBy, "vkm310-nv restore");
  EXPECT_EQ(changed[1].outcome, nvrecord::kRunning);  // only the one named
  EXPECT_EQ(changed[1].repairedAt, 0);
  EXPECT_FALSE(nvrecord::SetOutcome(Backup(), second.id + 1, nvrecord::kDone));  // no such one
}

TEST_F(StoreTest, RecordsInTheOrderTheyWereMadeWhateverTheClockSaid) {
  nvrecord::Record ahead = Sample("01");
  ahead.time = std::time(nullptr) + 366 * 24 * 3600;  // a clock a year ahead
  ASSERT_TRUE(Insert(ahead));
  nvrecord::Record later = Sample("02");
  later.time = std::time(nullptr);
  ASSERT_TRUE(Insert(later));
  const auto all = nvrecord::All(Backup());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].checksum, ahead.checksum);
  EXPECT_EQ(all.back().checksum, later.checksum);  // the newest
}

// A row is read only as this program writes it: anything else is no record, and the others
// are still read.
TEST_F(StoreTest, TamperedRowIsNoRecord) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"ChecksumNotHex", "checksum = 'zz23456789abcdef'"},
      {"ChecksumShort", "checksum = '0123'"},
      {"SerialWithAControlCharacter", "serial = 'A' || char(1)"},
      {"SerialTooLong", "serial = '" + std::string(65, 'S') + "'"},
      {"SerialABlob", "serial = X'41424344'"},
      {"PortAText", "port = 'COM3'"},
      {"PortOutOfRange", "port = 5000"},
      {"PortNegative", "port = -1"},
      {"TimeNegative", "time = -1"},
      {"TimeAText", "time = 'yesterday'"},
      {"OutcomeEmpty", "outcome = ''"},
      {"ProgramEmpty", "program = ''"},
      {"DeviceTooLong", "device = '/dev/" + std::string(300, 'd') + "'"},
      {"RepairedByWithANewline", "repaired_by = 'a' || char(10)"},
      {"PidAReal", "pid = 1.5"},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    TempStateFolder folder;
    nvrecord::Record tampered = Sample("01");
    nvrecord::Record sound = Sample("02");
    {
      nvrecord::Store store;
      ASSERT_TRUE(store.Open(folder.BackupPath()));
      ASSERT_TRUE(store.Insert(tampered));
      ASSERT_TRUE(store.Insert(sound));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Folder() + "/" + nvrecord::kStoreName).c_str(), &db), SQLITE_OK);
    const std::string update =
        "UPDATE nv_backups SET " + change + " WHERE id = " + std::to_string(tampered.id);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);

    const auto all = nvrecord::All(folder.BackupPath());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, sound.id);
  }
}

// A store that cannot be read has no record, and takes none: a backup that cannot have its
// record is not made, and the earlier backup stays as it was.
TEST_F(StoreTest, DamagedStoreHasNoRecordAndABackupThenFailsCleanly) {
  struct Case {
    const char* name;
    std::function<void(StoreTest&)> damage;
  };
  const std::vector<Case> cases = {
      {"GarbageBytes",
       [](StoreTest& t) {
         std::string garbage(8192, '\0');
         for (std::size_t i = 0; i < garbage.size(); ++i)
           garbage[i] = static_cast<char>(i * 131 + 7);
         Put(t.StorePath(), garbage);
       }},
      {"CutShort",
       [](StoreTest& t) {
         nvrecord::Record r = Sample();
         ASSERT_TRUE(t.Insert(r));
         const std::string whole = Slurp(t.StorePath());
         Put(t.StorePath(), whole.substr(0, 100));
       }},
      {"AFolderInItsPlace", [](StoreTest& t) { fs::create_directory(t.StorePath()); }},
      {"OfALaterVersion",
       [](StoreTest& t) {
         nvrecord::Record r = Sample();
         ASSERT_TRUE(t.Insert(r));
         t.Tamper("PRAGMA user_version = " + std::to_string(nvrecord::kSchemaVersion + 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.Folder());
    fs::create_directory(state.Folder());
    Put(Backup(), SoundBackup("E1"));
    c.damage(*this);
    const bool folder = fs::is_directory(StorePath());
    const std::string damaged = folder ? "" : Slurp(StorePath());

    EXPECT_TRUE(nvrecord::All(Backup()).empty());
    EXPECT_FALSE(nvrecord::ChooseForModem(Backup(), "", 3).hasRecord);
    EXPECT_FALSE(nvrecord::SetOutcome(Backup(), 1, nvrecord::kDone));
    EXPECT_FALSE(CommitBackup(SoundBackup("02")));
    EXPECT_EQ(Slurp(Backup()), SoundBackup("E1"));
    EXPECT_TRUE(nvfile::DatedCopies(Backup()).empty());
    // Nothing half-made is left, and the damaged store is left for a person to look at.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(state.Folder()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"vkm_bkup.tmp", nvrecord::kStoreName}));
    if (!folder) {
      EXPECT_EQ(Slurp(StorePath()), damaged);
    }
  }
}

// Where the file system cannot share WAL's index (a VFS without shared memory, as a network
// home folder may be), the store goes on with the rollback journal.
TEST_F(StoreTest, WithoutWalTheRollbackJournalServes) {
  sqlite3_initialize();
  sqlite3_vfs* plain = sqlite3_vfs_find(nullptr);
  sqlite3_vfs* noSharedMemory = sqlite3_vfs_find("unix-dotfile");
  if (noSharedMemory == nullptr) GTEST_SKIP() << "no unix-dotfile VFS in this SQLite";
  ASSERT_EQ(sqlite3_vfs_register(noSharedMemory, 1), SQLITE_OK);
  const bool committed = CommitBackup(SoundBackup("01")) && CommitBackup(SoundBackup("02"));
  const auto all = nvrecord::All(Backup());
  sqlite3_vfs_register(plain, 1);

  EXPECT_TRUE(committed);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].checksum, nvrecord::Checksum(SoundBackup("02")));
  // Byte 18 of the database header: 1 for the rollback journal, 2 for WAL.
  const std::string header = Slurp(StorePath()).substr(0, 20);
  ASSERT_EQ(header.size(), 20u);
  EXPECT_EQ(header[18], 1);
  EXPECT_FALSE(fs::exists(StorePath() + "-wal"));
}

TEST_F(StoreTest, OnAnOrdinaryFileSystemTheStoreIsInWalMode) {
  ASSERT_TRUE(CommitBackup(SoundBackup("01")));
  const std::string header = Slurp(StorePath()).substr(0, 20);
  ASSERT_EQ(header.size(), 20u);
  EXPECT_EQ(header[18], 2);
}

// The text records of earlier versions become records of the store when it is made, in the
// order of their times (their only order); the files stay; later ones are not read.
TEST_F(StoreTest, TextRecordsAreReadInOnceWhenTheStoreIsMade) {
  auto text = [](const char* outcome, long long time, const std::string& mark) {
    return std::string("program=vkm310-loader\nport=4\nversion=TQZ0.2.9\ntime=") +
           std::to_string(time) + "\nbackup=" + nvrecord::Checksum(SoundBackup(mark)) +
           "\noutcome=" + outcome + "\npid=1\nstarted=2\nboot=x\n";
  };
  // Named in another order than their times: a clock set back between them.
  const std::string first = state.Folder() + "/vkm_bkup-record-20261201-100000-0000.txt";
  const std::string second = state.Folder() + "/vkm_bkup-record-20261130-100000-0000.txt";
  const std::string damaged = state.Folder() + "/vkm_bkup-record-20261202-100000-0000.txt";
  Put(first, text("failed at Download", 1'800'000'200, "01"));
  Put(second, text("done", 1'800'000'100, "02"));
  Put(damaged, text("done", 1'800'000'300, "03").substr(0, 40));

  auto all = nvrecord::All(Backup());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].checksum, nvrecord::Checksum(SoundBackup("02")));
  EXPECT_EQ(all[0].outcome, "done");
  EXPECT_EQ(all[1].checksum, nvrecord::Checksum(SoundBackup("01")));
  EXPECT_EQ(all[1].outcome, "failed at Download");
  EXPECT_EQ(all[1].port, 4);
  EXPECT_EQ(all[1].serial, "");  // the text records knew no serial
  EXPECT_LT(all[0].id, all[1].id);
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));

  Put(state.Folder() + "/vkm_bkup-record-20261203-100000-0000.txt",
      text("failed at Download", 1'800'000'400, "04"));
  EXPECT_EQ(nvrecord::All(Backup()).size(), 2u);
}

TEST(TextRecordTest, DamagedTextRecordIsNoRecord) {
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
      // A time past any the store can hold would keep the store from being made.
      {"TimeTooLarge", "time=9999999999999999999\n" + good, false},
  };
  TempStateFolder state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = state.Folder() + "/vkm_bkup-record-20261201-100000-0000.txt";
    Put(path, c.text);
    nvrecord::Record r;
    EXPECT_EQ(nvrecord::ReadTextRecord(path, r), c.read);
    EXPECT_EQ(nvrecord::TextRecords(state.Folder()).size(), c.read ? 1u : 0u);
  }
}

}  // namespace
