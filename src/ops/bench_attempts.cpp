/*
 * Stores bench attempts in the SQLite record store and reads them back. InsertAttempt and
 * UpdateAttempt first run the attempt through Clean and then Sound, so what they write is what
 * ReadRow accepts. Attempts reads the newest rows back with ReadRow and drops any row that fails
 * its checks. AttemptCutShort and AttemptOutcomeText judge an attempt still marked running against
 * its recorded process.
 */
#include "ops/bench_attempts.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "ops/nv_backup_record.h"
#include "ops/store_rows.h"

namespace nvrecord {
namespace {

constexpr int kMaxPort = 999;
constexpr std::size_t kShaLength = 64;

constexpr char kSelectNewest[] =
    "SELECT id, serial, port, device, version_before, version_after, backup_file,"
    " backup_checksum, image_sha256, started, ended, outcome, program, pid, start_ticks, boot_id"
    " FROM bench_attempts ORDER BY id DESC LIMIT ?";

// Only 64 lower-case hex digits pass; an upper-case digest fails here, and Clean then stores it as
// "".
bool IsSha256(const std::string& text) {
  return text.size() == kShaLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The attempt's texts as the store keeps them.
Attempt Clean(const Attempt& a) {
  // device and backupFile take the longer kMaxDeviceLength limit, the same limit ReadRow reads
  // them back with; a checksum or digest of the wrong form is emptied instead of failing the
  // attempt.
  Attempt c = a;
  c.serial = CleanField(a.serial);
  c.device = CleanField(a.device, kMaxDeviceLength);
  c.versionBefore = CleanField(a.versionBefore);
  c.versionAfter = CleanField(a.versionAfter);
  c.backupFile = CleanField(a.backupFile, kMaxDeviceLength);
  c.backupChecksum = IsChecksum(a.backupChecksum) ? a.backupChecksum : "";
  c.imageSha256 = IsSha256(a.imageSha256) ? a.imageSha256 : "";
  c.outcome = CleanField(a.outcome);
  c.program = CleanField(a.program);
  c.process.bootId = CleanField(a.process.bootId);
  return c;
}

bool Sound(const Attempt& a) {
  // startTicks is bound as a signed 64-bit integer, so a value above INT64_MAX would be stored
  // negative, and ReadRow, which accepts 0 to INT64_MAX, would then drop the row.
  return a.port >= 0 && a.port <= kMaxPort && a.started >= 0 && a.ended >= 0 &&
         a.process.pid >= 0 && a.process.startTicks <= static_cast<unsigned long long>(INT64_MAX) &&
         !a.program.empty() && !a.outcome.empty();
}

bool ReadRow(sqlite3_stmt* stmt, Attempt& a) {
  std::int64_t id = 0, port = 0, started = 0, ended = 0, pid = 0, ticks = 0;
  // Each column is range-checked as it is read, and the && chain stops at the first failure, so on
  // false `a` may be partly filled and the caller discards it. Integers are held in locals and
  // reach `a` only after every check passes.
  const bool sound =
      ReadInteger(stmt, 0, 1, INT64_MAX, id) && ReadText(stmt, 1, kMaxFieldLength, a.serial) &&
      ReadInteger(stmt, 2, 0, kMaxPort, port) && ReadText(stmt, 3, kMaxDeviceLength, a.device) &&
      ReadText(stmt, 4, kMaxFieldLength, a.versionBefore) &&
      ReadText(stmt, 5, kMaxFieldLength, a.versionAfter) &&
      ReadText(stmt, 6, kMaxDeviceLength, a.backupFile) &&
      ReadText(stmt, 7, kMaxFieldLength, a.backupChecksum) &&
      (a.backupChecksum.empty() || IsChecksum(a.backupChecksum)) &&
      ReadText(stmt, 8, kMaxFieldLength, a.imageSha256) &&
      (a.imageSha256.empty() || IsSha256(a.imageSha256)) &&
      ReadInteger(stmt, 9, 0, INT64_MAX, started) && ReadInteger(stmt, 10, 0, INT64_MAX, ended) &&
      ReadText(stmt, 11, kMaxFieldLength, a.outcome) && !a.outcome.empty() &&
      ReadText(stmt, 12, kMaxFieldLength, a.program) && !a.program.empty() &&
      ReadInteger(stmt, 13, 0, LONG_MAX, pid) && ReadInteger(stmt, 14, 0, INT64_MAX, ticks) &&
      ReadText(stmt, 15, kMaxFieldLength, a.process.bootId);
  if (!sound) return false;
  a.id = id;
  a.port = static_cast<int>(port);
  a.started = static_cast<std::time_t>(started);
  a.ended = static_cast<std::time_t>(ended);
  a.process.pid = static_cast<long>(pid);
  a.process.startTicks = static_cast<unsigned long long>(ticks);
  return true;
}

}  // namespace

bool InsertAttempt(Store& store, Attempt& attempt) {
  sqlite3* db = store.Handle();
  const Attempt c = Clean(attempt);
  // Sound is judged on the cleaned copy, which is the one that would be written.
  if (db == nullptr || !Sound(c)) return false;
  Statement insert(db,
                   "INSERT INTO bench_attempts (serial, port, device, version_before,"
                   " version_after, backup_file, backup_checksum, image_sha256, started, ended,"
                   " outcome, program, pid, start_ticks, boot_id)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const bool inserted = insert.Ready() && insert.Bind(1, c.serial) && insert.Bind(2, c.port) &&
                        insert.Bind(3, c.device) && insert.Bind(4, c.versionBefore) &&
                        insert.Bind(5, c.versionAfter) && insert.Bind(6, c.backupFile) &&
                        insert.Bind(7, c.backupChecksum) && insert.Bind(8, c.imageSha256) &&
                        insert.Bind(9, static_cast<std::int64_t>(c.started)) &&
                        insert.Bind(10, static_cast<std::int64_t>(c.ended)) &&
                        insert.Bind(11, c.outcome) && insert.Bind(12, c.program) &&
                        insert.Bind(13, static_cast<std::int64_t>(c.process.pid)) &&
                        insert.Bind(14, static_cast<std::int64_t>(c.process.startTicks)) &&
                        insert.Bind(15, c.process.bootId) && insert.Run();
  if (!inserted) return false;
  // The caller keeps the cleaned texts along with the new row id, so its copy matches what a later
  // read returns.
  attempt = c;
  attempt.id = sqlite3_last_insert_rowid(db);
  return true;
}

bool UpdateAttempt(Store& store, const Attempt& attempt) {
  sqlite3* db = store.Handle();
  const Attempt c = Clean(attempt);
  if (db == nullptr || !Sound(c)) return false;
  // Port, started, the image digest, program and process are set only by InsertAttempt, yet Sound
  // still requires a port, a program and an outcome on the attempt passed here.
  Statement update(db,
                   "UPDATE bench_attempts SET serial = ?, device = ?, version_before = ?,"
                   " version_after = ?, backup_file = ?, backup_checksum = ?, ended = ?,"
                   " outcome = ? WHERE id = ?");
  // sqlite3_changes must be exactly 1, so an id with no row gives false even though the statement
  // ran.
  return update.Ready() && update.Bind(1, c.serial) && update.Bind(2, c.device) &&
         update.Bind(3, c.versionBefore) && update.Bind(4, c.versionAfter) &&
         update.Bind(5, c.backupFile) && update.Bind(6, c.backupChecksum) &&
         update.Bind(7, static_cast<std::int64_t>(c.ended)) && update.Bind(8, c.outcome) &&
         update.Bind(9, c.id) && update.Run() && sqlite3_changes(db) == 1;
}

bool Attempts(Store& store, std::vector<Attempt>& attempts) {
  attempts.clear();
  sqlite3* db = store.Handle();
  if (db == nullptr) return false;
  Statement select(db, kSelectNewest);
  // Reading newest first under the LIMIT keeps the newest kMaxRecordsRead rows; the reverse below
  // turns ids 9, 8, 7 into 7, 8, 9.
  if (!select.Ready() || !select.Bind(1, kMaxRecordsRead)) return false;
  for (;;) {
    const int step = sqlite3_step(select.Get());
    if (step == SQLITE_DONE) break;
    // A step error empties the list, so a partial read is never returned as success.
    if (step != SQLITE_ROW) {
      attempts.clear();
      return false;
    }
    Attempt attempt;
    // A row that fails ReadRow is skipped rather than treated as fatal, so fewer rows than the
    // limit can come back.
    if (ReadRow(select.Get(), attempt)) attempts.push_back(std::move(attempt));
  }
  std::reverse(attempts.begin(), attempts.end());  // read newest first
  return true;
}

bool AttemptCutShort(const Attempt& attempt) {
  // Only an attempt still marked kRunning can be cut short; an attempt with any other outcome is
  // judged by that outcome alone.
  return attempt.outcome == kRunning && !platform::StillRunning(attempt.process);
}

std::string AttemptOutcomeText(const Attempt& attempt) {
  return AttemptCutShort(attempt) ? "ended while running" : attempt.outcome;
}

}  // namespace nvrecord
