// A backup's commit: its record and its file go in together, under the record store's write
// lock, so that backups committed by two programs at once both keep a name; a commit that
// fails leaves the earlier backup under its name; the pruning keeps what a repair may need.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/committed_backup.h"
#include "../support/nv_backup_text.h"
#include "file_text.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_store.h"
#include "temp_state_folder.h"

namespace {

namespace fs = std::filesystem;

nvrecord::Record RecordOf(const std::string& content, const char* outcome) {
  nvrecord::Record r;
  r.program = "vkm310-loader";
  r.port = 1;
  r.time = std::time(nullptr);
  r.checksum = nvrecord::Checksum(content);
  r.outcome = outcome;
  return r;
}

// Commits a backup of `content` into the backup at `path`; the record's id, 0 on failure.
std::int64_t Commit(const std::string& path, const std::string& content,
                    const char* outcome = nvrecord::kDone) {
  return CommitBackup(path, content, 1, outcome);
}

std::string Mark(int program, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%04X", program, n);
  return text;
}

// The files of the folder that are not the record store's.
std::vector<std::string> BackupNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename();
    if (name.rfind(nvrecord::kStoreName, 0) != 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BackupCommitTest, TheRecordGoesInWithTheBackup) {
  TempStateFolder state;
  const std::int64_t first = Commit(state.BackupPath(), SoundBackup("01"));
  const std::int64_t second = Commit(state.BackupPath(), SoundBackup("02"));
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  const auto records = nvrecord::All(state.BackupPath());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].id, second);
  EXPECT_EQ(records[1].checksum, nvrecord::ChecksumOfFile(state.BackupPath()));
  EXPECT_EQ(records[0].checksum,
            nvrecord::ChecksumOfFile(nvfile::DatedCopies(state.BackupPath()).at(0)));
}

// The disk refuses the store's COMMIT (files may not grow; a reader holds the WAL's frames, so
// the commit must append to it): the backup renamed into place goes back out of it.
TEST(BackupCommitTest, FailedCommitPutsTheEarlierBackupBack) {
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier backup" : "no earlier backup");
    TempStateFolder state;
    const std::string path = state.BackupPath();
    std::int64_t earlierId = 0;
    if (earlier) {
      earlierId = Commit(path, SoundBackup("E1"));
      ASSERT_GT(earlierId, 0);
    } else {
      nvrecord::Store made;  // the store exists, with no record
      ASSERT_TRUE(made.Open(path));
    }

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open((state.Folder() + "/" + nvrecord::kStoreName).c_str(), &reader),
              SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM nv_backups;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    nvfile::PendingBackup backup(path);
    std::FILE* file = backup.Open();
    ASSERT_NE(file, nullptr);
    std::fputs(SoundBackup("02").c_str(), file);
    close(backup.OpenReader());  // written out before the disk fills up
    struct stat wal {};
    ASSERT_EQ(stat((state.Folder() + "/" + nvrecord::kStoreName + "-wal").c_str(), &wal), 0);

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    full.rlim_cur = static_cast<rlim_t>(wal.st_size);
    setrlimit(RLIMIT_FSIZE, &full);
    nvrecord::Record record = RecordOf(SoundBackup("02"), nvrecord::kRunning);
    const bool committed = backup.Commit(record);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    EXPECT_FALSE(committed);
    EXPECT_EQ(record.id, 0);
    if (earlier) {
      EXPECT_EQ(Slurp(path), SoundBackup("E1"));
      EXPECT_EQ(BackupNames(state.Folder()), std::vector<std::string>{"vkm_bkup.tmp"});
    } else {
      EXPECT_TRUE(BackupNames(state.Folder()).empty());
    }
    const auto records = nvrecord::All(path);
    ASSERT_EQ(records.size(), earlier ? 1u : 0u);
    if (earlier) {
      EXPECT_EQ(records[0].id, earlierId);
    }
  }
}

// Ten dated copies are kept, and besides them the items of an update that has not ended well
// and has not been repaired: they may be the only copy of that modem's items. Records stay.
TEST(BackupCommitTest, PruningKeepsTheItemsARepairMayNeed) {
  TempStateFolder state;
  const std::string path = state.BackupPath();
  ASSERT_GT(Commit(path, SoundBackup("F1"), "failed at Download"), 0);
  ASSERT_GT(Commit(path, SoundBackup("F2"), "running"), 0);
  const std::int64_t repaired = Commit(path, SoundBackup("F3"), "failed at NV Restore");
  ASSERT_TRUE(nvrecord::MarkRepaired(path, repaired, "vkm310-nv restore"));
  ASSERT_GT(Commit(path, SoundBackup("D4")), 0);
  for (int i = 1; i <= 13; ++i) ASSERT_GT(Commit(path, SoundBackup(Mark(0, i))), 0);

  std::vector<std::string> kept;
  for (const std::string& copy : nvfile::DatedCopies(path)) kept.push_back(Slurp(copy));
  std::vector<std::string> expected = {SoundBackup("F1"), SoundBackup("F2")};
  for (int i = 3; i <= 12; ++i) expected.push_back(SoundBackup(Mark(0, i)));
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(nvrecord::All(path).size(), 17u);
}

// Two programs commit backups into one state folder at once, each many times over. Every
// backup is needed (its update failed), so none may be pruned: each must end with a name and a
// record, and the names must sort in the order of the records.
TEST(BackupCommitTest, TwoProgramsCommittingAtOnceBothKeepEveryBackup) {
  constexpr int kCommits = 500;
  // On a file system in memory where there is one: the race is between the programs, not the
  // disk.
  TempStateFolder state(fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
  const std::string path = state.BackupPath();
  ASSERT_TRUE(nvrecord::All(path).empty());  // the store is made before the race

  std::vector<pid_t> children;
  for (int program = 1; program <= 2; ++program) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failed = 0;
      for (int n = 0; n < kCommits; ++n)
        failed += Commit(path, SoundBackup(Mark(program, n)), "failed at Download") == 0;
      _exit(failed == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a commit failed";
  }

  const auto records = nvrecord::All(path);
  EXPECT_EQ(records.size(), 2u * kCommits);
  std::map<std::string, std::int64_t> idOf;
  for (const auto& r : records) idOf[r.checksum] = r.id;
  std::vector<std::string> files = nvfile::DatedCopies(path);
  files.push_back(path);  // the newest
  EXPECT_EQ(files.size(), 2u * kCommits);
  std::set<std::string> named;
  std::int64_t previous = 0;
  for (const std::string& file : files) {
    const std::string checksum = nvrecord::ChecksumOfFile(file);
    named.insert(checksum);
    ASSERT_EQ(idOf.count(checksum), 1u) << file << " has no record";
    EXPECT_GT(idOf[checksum], previous) << file << " out of the records' order";
    previous = idOf[checksum];
  }
  int lost = 0;
  for (const auto& r : records) lost += named.count(r.checksum) == 0;
  EXPECT_EQ(lost, 0) << "backups left without a name";
}

}  // namespace
