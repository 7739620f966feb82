#include "ops/nv_record_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <string>

#include "ops/bench_attempts.h"
#include "ops/nv_text_records.h"
#include "ops/store_rows.h"

namespace nvrecord {
namespace {

constexpr int kMaxPort = 999;  // COM1 to COM999: the names the port layer knows

constexpr char kCreateTable[] =
    "CREATE TABLE nv_backups ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " serial TEXT NOT NULL,"
    " port INTEGER NOT NULL,"
    " device TEXT NOT NULL,"
    " version TEXT NOT NULL,"
    " time INTEGER NOT NULL,"
    " checksum TEXT NOT NULL,"
    " program TEXT NOT NULL,"
    " pid INTEGER NOT NULL,"
    " start_ticks INTEGER NOT NULL,"
    " boot_id TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " repaired_at INTEGER NOT NULL DEFAULT 0,"
    " repaired_by TEXT NOT NULL DEFAULT '')";

// The columns in the order Read takes them.
constexpr char kSelectNewest[] =
    "SELECT id, serial, port, device, version, time, checksum, program, pid, start_ticks,"
    " boot_id, outcome, repaired_at, repaired_by FROM nv_backups ORDER BY id DESC LIMIT ?";

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool Printable(char c) {
  return c >= 0x20 && c < 0x7F;
}

// The record in the current row; false for a row that is not a sound record.
bool ReadRow(sqlite3_stmt* stmt, Record& r) {
  std::int64_t id = 0, port = 0, time = 0, pid = 0, ticks = 0, repairedAt = 0;
  const bool sound =
      ReadInteger(stmt, 0, 1, INT64_MAX, id) && ReadText(stmt, 1, kMaxFieldLength, r.serial) &&
      ReadInteger(stmt, 2, 0, kMaxPort, port) && ReadText(stmt, 3, kMaxDeviceLength, r.device) &&
      ReadText(stmt, 4, kMaxFieldLength, r.version) && ReadInteger(stmt, 5, 0, INT64_MAX, time) &&
      ReadText(stmt, 6, kMaxFieldLength, r.checksum) && IsChecksum(r.checksum) &&
      ReadText(stmt, 7, kMaxFieldLength, r.program) && !r.program.empty() &&
      ReadInteger(stmt, 8, 0, LONG_MAX, pid) && ReadInteger(stmt, 9, 0, INT64_MAX, ticks) &&
      ReadText(stmt, 10, kMaxFieldLength, r.process.bootId) &&
      ReadText(stmt, 11, kMaxFieldLength, r.outcome) && !r.outcome.empty() &&
      ReadInteger(stmt, 12, 0, INT64_MAX, repairedAt) &&
      ReadText(stmt, 13, kMaxFieldLength, r.repairedBy);
  if (!sound) return false;
  r.id = id;
  r.port = static_cast<int>(port);
  r.time = static_cast<std::time_t>(time);
  r.process.pid = static_cast<long>(pid);
  r.process.startTicks = static_cast<unsigned long long>(ticks);
  r.repairedAt = static_cast<std::time_t>(repairedAt);
  return true;
}

// Waits for another program's transaction in short steps, kBusyTimeoutMs in all. SQLite's own
// busy time-out sleeps longer and longer between its looks (up to 100 ms), so a program that
// takes the store again moments after it let it go (loaders on a bench committing one backup
// after another) could keep a waiting one out for good.
int WaitForTheOther(void* /*unused*/, int looks) {
  if (looks * kBusyStepMs >= kBusyTimeoutMs) return 0;
  sqlite3_sleep(kBusyStepMs);
  return 1;
}

}  // namespace

std::string CleanField(const std::string& text, std::size_t bound) {
  std::string clean = text.substr(0, std::min(text.size(), bound));
  for (char& c : clean)
    if (!Printable(c)) c = '?';
  return clean;
}

bool IsCleanField(const std::string& text, std::size_t bound) {
  return text.size() <= bound && std::all_of(text.begin(), text.end(), Printable);
}

bool IsChecksum(const std::string& text) {
  return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

Store::~Store() {
  if (m_db == nullptr) return;
  if (InTransaction()) Rollback();
  sqlite3_close_v2(m_db);
}

bool Store::Open(const std::string& backupPath) {
  if (m_db != nullptr) return false;
  const std::string folder = Folder(backupPath);
  const std::string path = folder + "/" + kStoreName;
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    return false;
  }
  sqlite3_busy_handler(m_db, WaitForTheOther, nullptr);
  // WAL where the file system can share the WAL's index between programs; where it cannot,
  // the mode stays the rollback journal, which serves as well, if with more waiting.
  Exec("PRAGMA journal_mode=WAL");
  // A committed backup's record survives a power cut.
  Exec("PRAGMA synchronous=FULL");
  const int version = UserVersion();
  if (version == kSchemaVersion) return true;
  if (version == 0 && Create(folder)) return true;
  if (version == kFirstSchemaVersion && Migrate()) return true;
  sqlite3_close_v2(m_db);
  m_db = nullptr;
  return false;
}

int Store::UserVersion() {
  Statement query(m_db, "PRAGMA user_version");
  if (!query.Ready() || sqlite3_step(query.Get()) != SQLITE_ROW) return -1;
  return sqlite3_column_int(query.Get(), 0);
}

// Makes the table and reads the text records in, in one transaction, so that of several
// programs opening a new store at once exactly one does it.
bool Store::Create(const std::string& folder) {
  if (!Begin()) return false;
  const int version = UserVersion();
  if (version == kSchemaVersion) {
    Rollback();
    return true;  // made meanwhile by another program
  }
  bool made = version == 0 && Exec(kCreateTable) && Exec(kCreateAttemptsTable);
  if (made) {
    for (Record record : TextRecords(folder)) made = made && Insert(record);
  }
  const std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  made = made && Exec(setVersion.c_str()) && Commit();
  if (!made) Rollback();
  return made;
}

// Brings a store of the first version (the backups' records alone) to this one: the table of
// the bench's attempts is added; the records stay as they are. In one transaction, so that of
// several programs opening the store at once exactly one does it.
bool Store::Migrate() {
  if (!Begin()) return false;
  const int version = UserVersion();
  if (version == kSchemaVersion) {
    Rollback();
    return true;  // migrated meanwhile by another program
  }
  const std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  const bool migrated = version == kFirstSchemaVersion && Exec(kCreateAttemptsTable) &&
                        Exec(setVersion.c_str()) && Commit();
  if (!migrated) Rollback();
  return migrated;
}

bool Store::Exec(const char* sql) {
  return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Store::Begin() {
  return m_db != nullptr && Exec("BEGIN IMMEDIATE");
}

bool Store::Commit() {
  return m_db != nullptr && Exec("COMMIT");
}

void Store::Rollback() {
  if (InTransaction()) Exec("ROLLBACK");
}

sqlite3* Store::Handle() const {
  return m_db;
}

bool Store::InTransaction() const {
  return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

bool Store::Insert(Record& record) {
  if (m_db == nullptr || !IsChecksum(record.checksum) || record.port < 0 ||
      record.port > kMaxPort || record.time < 0 || record.process.pid < 0 ||
      record.process.startTicks > static_cast<unsigned long long>(INT64_MAX) ||
      record.repairedAt < 0) {
    return false;
  }
  Record clean = record;
  clean.serial = CleanField(record.serial);
  clean.device = CleanField(record.device, kMaxDeviceLength);
  clean.version = CleanField(record.version);
  clean.program = CleanField(record.program);
  clean.process.bootId = CleanField(record.process.bootId);
  clean.outcome = CleanField(record.outcome);
  clean.repairedBy = CleanField(record.repairedBy);
  if (clean.program.empty() || clean.outcome.empty()) return false;

  Statement insert(m_db,
                   "INSERT INTO nv_backups (serial, port, device, version, time, checksum,"
                   " program, pid, start_ticks, boot_id, outcome, repaired_at, repaired_by)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const bool inserted = insert.Ready() && insert.Bind(1, clean.serial) &&
                        insert.Bind(2, clean.port) && insert.Bind(3, clean.device) &&
                        insert.Bind(4, clean.version) &&
                        insert.Bind(5, static_cast<std::int64_t>(clean.time)) &&
                        insert.Bind(6, clean.checksum) && insert.Bind(7, clean.program) &&
                        insert.Bind(8, static_cast<std::int64_t>(clean.process.pid)) &&
                        insert.Bind(9, static_cast<std::int64_t>(clean.process.startTicks)) &&
                        insert.Bind(10, clean.process.bootId) && insert.Bind(11, clean.outcome) &&
                        insert.Bind(12, static_cast<std::int64_t>(clean.repairedAt)) &&
                        insert.Bind(13, clean.repairedBy) && insert.Run();
  if (!inserted) return false;
  clean.id = sqlite3_last_insert_rowid(m_db);
  record = clean;
  return true;
}

bool Store::Records(std::vector<Record>& records) {
  records.clear();
  if (m_db == nullptr) return false;
  Statement select(m_db, kSelectNewest);
  if (!select.Ready() || !select.Bind(1, kMaxRecordsRead)) return false;
  for (;;) {
    const int step = sqlite3_step(select.Get());
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) {
      records.clear();
      return false;
    }
    Record record;
    if (ReadRow(select.Get(), record)) records.push_back(std::move(record));
  }
  std::reverse(records.begin(), records.end());  // read newest first
  return true;
}

bool Store::SetOutcome(std::int64_t id, const std::string& outcome) {
  const std::string clean = CleanField(outcome);
  if (m_db == nullptr || clean.empty()) return false;
  Statement update(m_db, "UPDATE nv_backups SET outcome = ? WHERE id = ?");
  return update.Ready() && update.Bind(1, clean) && update.Bind(2, id) && update.Run() &&
         sqlite3_changes(m_db) == 1;
}

bool Store::MarkRepaired(std::int64_t id, const std::string& by, std::time_t when) {
  if (m_db == nullptr || when <= 0) return false;
  Statement update(m_db, "UPDATE nv_backups SET repaired_at = ?, repaired_by = ? WHERE id = ?");
  return update.Ready() && update.Bind(1, static_cast<std::int64_t>(when)) &&
         update.Bind(2, CleanField(by)) && update.Bind(3, id) && update.Run() &&
         sqlite3_changes(m_db) == 1;
}

}  // namespace nvrecord
