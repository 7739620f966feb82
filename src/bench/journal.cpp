/*
 * Reads and writes the bench's attempts in the record store; Open must succeed first, or Newest
 * finds nothing and Start and End return false. Start inserts an attempt built from a lane's row
 * and keeps it in m_running under its port. End refreshes it from the row, adds the backup made
 * since its start, updates the store and forgets the port, so each port holds at most one open
 * attempt.
 */
#include "bench/journal.h"

#include <vector>

#include "ops/backup_file_names.h"
#include "ops/nv_backup_record.h"

namespace bench {

Journal::Journal(std::string backupPath, AttemptCommon common)
    : m_backupPath(std::move(backupPath)), m_common(std::move(common)) {}

bool Journal::Open() {
  m_open = m_store.Open(m_backupPath);
  return m_open;
}

// Records are listed oldest first, so the last match is the newest. With an empty serial only
// serial-less records of the same port match; with a serial, any port does.
std::optional<nvrecord::Record> Journal::Newest(const std::string& serial, int port) {
  std::vector<nvrecord::Record> records;
  if (!m_open || !m_store.Records(records)) return std::nullopt;
  const std::string wanted = nvrecord::CleanField(serial);
  std::optional<nvrecord::Record> newest;
  for (const nvrecord::Record& r : records) {
    if (r.program != "vkm310-loader") continue;
    const bool belongs = wanted.empty() ? r.serial.empty() && r.port == port : r.serial == wanted;
    if (belongs) newest = r;  // oldest first
  }
  return newest;
}

void Journal::FillFromRow(nvrecord::Attempt& a, const LaneRow& row) {
  a.serial = row.serial;
  a.port = row.port;
  a.device = row.device;
  a.versionBefore = row.versionBefore;
  a.versionAfter = row.versionAfter;
  // An attempt with no verdict yet is stored as running, and Lane::Decide treats such a newest
  // record as an update cut short.
  a.outcome = row.outcome.text.empty() ? nvrecord::kRunning : row.outcome.text;
}

bool Journal::Start(const LaneRow& row, std::time_t now) {
  if (!m_open) return false;
  Running open;
  nvrecord::Attempt& a = open.attempt;
  FillFromRow(a, row);
  a.imageSha256 = m_common.imageSha256;
  a.program = m_common.program;
  a.process = m_common.process;
  a.started = now;
  std::vector<nvrecord::Record> records;
  // FillBackup later takes only records with a larger id; with an empty store this stays 0 and
  // every later record counts.
  if (m_store.Records(records) && !records.empty()) open.newestBackupAtStart = records.back().id;
  if (!nvrecord::InsertAttempt(m_store, a)) return false;
  // Kept only once inserted, so a failed insert leaves End to try Start again.
  m_running[row.port] = open;
  return true;
}

void Journal::FillBackup(Running& open) {
  std::vector<nvrecord::Record> records;
  if (!m_store.Records(records)) return;
  const nvrecord::Attempt& a = open.attempt;
  // Matched by port when the serial is unknown, else by serial; the last match, the newest, wins.
  for (const nvrecord::Record& r : records) {
    if (r.id <= open.newestBackupAtStart || r.program != "vkm310-loader") continue;
    if (a.serial.empty() ? r.port != a.port : r.serial != a.serial) continue;
    open.attempt.backupChecksum = r.checksum;
  }
  if (open.attempt.backupChecksum.empty()) return;
  // The backup is the current file, or has become a dated copy since.
  std::vector<std::string> files = nvfile::DatedCopies(m_backupPath);
  files.push_back(m_backupPath);
  // The current file is checked first, then the dated copies from the end of their list; the first
  // whose checksum matches is named.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if (nvrecord::ChecksumOfFile(*it) == open.attempt.backupChecksum) {
      open.attempt.backupFile = *it;
      return;
    }
  }
}

bool Journal::End(const LaneRow& row, std::time_t now) {
  if (!m_open) return false;
  auto it = m_running.find(row.port);
  if (it == m_running.end()) {
    // Ended before the modem told who it is: one record of the whole attempt.
    if (!Start(row, now)) return false;
    it = m_running.find(row.port);
  }
  Running& open = it->second;
  FillFromRow(open.attempt, row);
  open.attempt.ended = now;
  FillBackup(open);
  const bool written = nvrecord::UpdateAttempt(m_store, open.attempt);
  // Forgotten even when the update fails, so the port's next attempt starts clean.
  m_running.erase(it);
  return written;
}

}  // namespace bench
