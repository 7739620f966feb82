// The bench's attempts in the record store: a store of the first version (the backups' records
// alone) gains the table and keeps its records; an attempt reads back as written, its texts
// made printable; rows another program has tampered with are no attempts; an attempt left
// running by a bench that is gone shows as ended while running.
#include "ops/bench_attempts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "../support/nv_backup_text.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_store.h"
#include "platform/process_identity.h"
#include "temp_state_folder.h"

namespace {

// Builds an attempt marked running and owned by this test process's identity, so it reads back as
// running while the test runs. The 64 'a' characters give the hash field the length of a SHA-256
// hex digest.
nvrecord::Attempt SampleAttempt() {
  nvrecord::Attempt a;
  a.serial = "910A2DEC890";
  a.port = 12;
  a.device = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.2:1.0-port0";
  a.versionBefore = "TQZ0.2.9";
  a.imageSha256 = std::string(64, 'a');
  a.started = 1'800'000'000;
  a.outcome = nvrecord::kRunning;
  a.program = "vkm310-bench 1.0.0.1";
  a.process = platform::SelfIdentity();
  return a;
}

// Each test gets its own state folder. Sql writes to the store file directly with SQLite, the way
// another program would, bypassing nvrecord::Store.
class AttemptStoreTest : public ::testing::Test {
 public:
  std::string Backup() const { return state.BackupPath(); }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    // An ASSERT here returns only from Sql, not from the test.
    ASSERT_EQ(sqlite3_open((state.Folder() + "/" + nvrecord::kStoreName).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  // A fresh Store is opened, so it sees only what earlier stores committed and closed.
  std::vector<nvrecord::Attempt> ReadBack() {
    nvrecord::Store store;
    std::vector<nvrecord::Attempt> attempts;
    EXPECT_TRUE(store.Open(Backup()) && nvrecord::Attempts(store, attempts));
    return attempts;
  }
  TempStateFolder state;
};

TEST_F(AttemptStoreTest, AStoreOfTheFirstVersionGainsTheTableAndKeepsItsRecords) {
  nvrecord::Record record;
  record.serial = "910A2DEC890";
  record.port = 1;
  record.checksum = nvrecord::Checksum(SoundBackup("01"));
  record.program = "vkm310-loader";
  record.outcome = "failed at NV Restore";
  {
    nvrecord::Store store;
    ASSERT_TRUE(store.Open(Backup()) && store.Insert(record));
  }
  // What a store made by the first version looks like.
  Sql("DROP TABLE bench_attempts; PRAGMA user_version = 1");

  // Reopening a store marked with user_version 1 and missing bench_attempts must keep the old
  // record and let an attempt be inserted.
  nvrecord::Store store;
  ASSERT_TRUE(store.Open(Backup()));
  std::vector<nvrecord::Record> records;
  ASSERT_TRUE(store.Records(records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].outcome, "failed at NV Restore");
  nvrecord::Attempt attempt = SampleAttempt();
  EXPECT_TRUE(nvrecord::InsertAttempt(store, attempt));
  // InsertAttempt fills in the id given to the new row.
  EXPECT_GT(attempt.id, 0);
}

TEST_F(AttemptStoreTest, AnAttemptReadsBackAsWrittenThenAsEnded) {
  nvrecord::Attempt a = SampleAttempt();
  a.serial = std::string("91\r\n0A\x1b[2J") + std::string(100, 'x');  // a modem's text
  {
    nvrecord::Store store;
    ASSERT_TRUE(store.Open(Backup()) && nvrecord::InsertAttempt(store, a));
    // These fields change after the insert and reach the same row through UpdateAttempt.
    a.versionAfter = "TQZ0.3.7";
    a.backupFile = Backup();
    a.backupChecksum = nvrecord::Checksum(SoundBackup("01"));
    a.ended = a.started + 600;
    a.outcome = nvrecord::kDone;
    ASSERT_TRUE(nvrecord::UpdateAttempt(store, a));
  }
  const std::vector<nvrecord::Attempt> back = ReadBack();
  ASSERT_EQ(back.size(), 1u);
  const nvrecord::Attempt& b = back[0];
  EXPECT_EQ(b.serial, "91??0A?[2J" + std::string(nvrecord::kMaxFieldLength - 10, 'x'));
  EXPECT_EQ(b.port, 12);
  EXPECT_EQ(b.device, a.device);
  EXPECT_EQ(b.versionBefore, "TQZ0.2.9");
  EXPECT_EQ(b.versionAfter, "TQZ0.3.7");
  EXPECT_EQ(b.backupFile, Backup());
  EXPECT_EQ(b.backupChecksum, a.backupChecksum);
  EXPECT_EQ(b.imageSha256, a.imageSha256);
  EXPECT_EQ(b.ended - b.started, 600);
  EXPECT_EQ(nvrecord::AttemptOutcomeText(b), "done");
}

TEST_F(AttemptStoreTest, TamperedRowsAreNoAttempts) {
  // In a new store the four attempts get ids 1 to 4.
  for (int i = 0; i < 4; ++i) {
    nvrecord::Attempt a = SampleAttempt();
    nvrecord::Store store;
    ASSERT_TRUE(store.Open(Backup()) && nvrecord::InsertAttempt(store, a));
  }
  // Rows 1 to 3 each get one bad field: a port that is not a number, a hash that is not one, and
  // an empty outcome. Attempts skips such rows rather than failing, so only row 4 is left.
  Sql("UPDATE bench_attempts SET port = 'x' WHERE id = 1;"
      "UPDATE bench_attempts SET image_sha256 = 'not a hash' WHERE id = 2;"
      "UPDATE bench_attempts SET outcome = '' WHERE id = 3");
  const std::vector<nvrecord::Attempt> back = ReadBack();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].id, 4);
}

TEST_F(AttemptStoreTest, RunningIsSettledByTheBenchsProcessIdentity) {
  nvrecord::Attempt ours = SampleAttempt();
  nvrecord::Attempt gone = SampleAttempt();
  // A matching pid with another start tick means the record no longer belongs to this process.
  gone.process.startTicks += 1;  // same number, another start: not this bench
  nvrecord::Store store;
  ASSERT_TRUE(store.Open(Backup()));
  ASSERT_TRUE(nvrecord::InsertAttempt(store, ours) && nvrecord::InsertAttempt(store, gone));
  std::vector<nvrecord::Attempt> back;
  ASSERT_TRUE(nvrecord::Attempts(store, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(nvrecord::AttemptOutcomeText(back[0]), "running");
  EXPECT_EQ(nvrecord::AttemptOutcomeText(back[1]), "ended while running");
}

}  // namespace
