// The record store: one SQLite database in the state folder, beside the NV backups, with a
// record of every backup (and, in a table of its own, every attempt of the bench). Several programs use it at once (one loader per modem, vkm310-nv):
// in WAL mode where the file system allows it, so that a reader never waits for a writer, with
// the rollback journal where it does not (a network home folder); a writer waits up to
// kBusyTimeoutMs for another. A write transaction (Begin) is also the lock between processes
// under which a backup takes the backup file's name.
//
// Everything read back is untrusted: another program, a person or a damaged disk may have
// written it. A row whose values are not what this program writes is no record.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "ops/nv_backup_record.h"

struct sqlite3;

namespace nvrecord {

constexpr char kStoreName[] = "vkm_records.db";
// 1: the backups' records; 2: also the bench's attempts (ops/bench_attempts.h).
constexpr int kSchemaVersion = 2;
constexpr int kFirstSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 30000;
constexpr int kBusyStepMs = 2;  // how often a waiting program looks again
// The newest records read at most: far more backups than a bench makes in years.
constexpr int kMaxRecordsRead = 100000;
// Longest text kept in a field (longer texts from the modem are cut); a device path may be
// longer than the other texts.
constexpr std::size_t kMaxFieldLength = 64;
constexpr std::size_t kMaxDeviceLength = 255;

class Store {
 public:
  Store() = default;
  // Rolls back a transaction still open and closes the database.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens the store beside the backup at `backupPath`. The first opening makes it and reads in
  // the text records written before it (nvrecord::TextRecords). False when the store cannot be
  // opened or made, or is not one (a damaged file): such a store has no record and takes none.
  bool Open(const std::string& backupPath);
  // Starts a write transaction at once (BEGIN IMMEDIATE), waiting while another program holds
  // one: until Commit or Rollback no other program writes the store.
  bool Begin();
  // Ends the write transaction, keeping its changes. On failure the changes are not kept; the
  // transaction may still be open (InTransaction) or already rolled back.
  bool Commit();
  void Rollback();
  bool InTransaction() const;

  // Adds `record` as the newest one and sets record.id. Its texts are cut to their bounds and
  // made printable, as they will be read back. False for a record without a sound checksum or
  // port, or when it cannot be written.
  bool Insert(Record& record);
  // Every sound record, oldest first. False when the store cannot be read.
  bool Records(std::vector<Record>& records);
  // Sets the outcome of record `id`; false when there is no such record or it cannot be written.
  bool SetOutcome(std::int64_t id, const std::string& outcome);
  // Sets when and by what record `id`'s items were written back.
  bool MarkRepaired(std::int64_t id, const std::string& by, std::time_t when);

  // The open database, for the other tables kept in it (ops/bench_attempts.h); null when closed.
  sqlite3* Handle() const;

 private:
  bool Exec(const char* sql);
  int UserVersion();
  bool Create(const std::string& folder);
  bool Migrate();

  sqlite3* m_db = nullptr;
};

// A text as a field of the store keeps it: at most `bound` characters, each printable ASCII
// ('?' in place of any other byte).
std::string CleanField(const std::string& text, std::size_t bound = kMaxFieldLength);
// True for a text of at most `bound` printable ASCII characters.
bool IsCleanField(const std::string& text, std::size_t bound = kMaxFieldLength);
// True for the text Checksum gives: 16 lower-case hex digits.
bool IsChecksum(const std::string& text);

}  // namespace nvrecord
