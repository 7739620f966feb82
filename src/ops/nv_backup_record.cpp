/*
 * Provides the record helpers that sit above the record store: each one opens its own Store on the
 * backup path's folder for a single read or update, so no transaction spans two calls. A backup is
 * named by a 64-bit hash of its whole content, read through a bounded read that refuses more than
 * 64 KiB. Whether an update was cut short is judged only for the loader's records, from the
 * outcome text and whether the recorded process still runs.
 */
#include "ops/nv_backup_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "ops/nv_record_store.h"

namespace nvrecord {
namespace {

// A backup holds a count line and 51 item lines of at most 269 characters.
constexpr std::size_t kMaxBackupBytes = 64 * 1024;

}  // namespace

std::string TimeText(std::time_t t) {
  // Starts as "?" so that a zero time or a failed conversion returns it unchanged.
  char text[32] = "?";
  std::tm local{};
  if (t != 0 && localtime_r(&t, &local) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string Checksum(const std::string& content) {
  // FNV-1a, 64 bits: enough to tell a handful of backups apart, and it names no modem.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : content) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool ReadAll(int fd, std::string& content) {
  content.clear();
  // Reads from the start whatever the descriptor's offset was; a failed seek fails the whole read.
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    // Checked before appending, so content never grows past kMaxBackupBytes; on failure the part
    // read so far is left in content.
    if (content.size() + static_cast<std::size_t>(got) > kMaxBackupBytes) return false;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string ChecksumOfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string content;
  const bool read = ReadAll(fd, content);
  ::close(fd);
  // An empty result never equals a stored checksum, since the store keeps only checksums of 16 hex
  // digits.
  return read ? Checksum(content) : "";
}

std::vector<Record> All(const std::string& backupPath) {
  std::vector<Record> records;
  Store store;
  if (!store.Open(backupPath) || !store.Records(records)) return {};
  return records;
}

bool UpdateCutShort(const Record& record) {
  if (record.program != "vkm310-loader") return false;
  // Any outcome that starts with kFailedAt counts, whatever step follows it.
  if (record.outcome.rfind(kFailedAt, 0) == 0) return true;
  return record.outcome == kRunning && !platform::StillRunning(record.process);
}

bool NeedsRepair(const Record& record) {
  return UpdateCutShort(record) && record.repairedAt == 0;
}

bool SetOutcome(const std::string& backupPath, std::int64_t id, const std::string& outcome) {
  Store store;
  return store.Open(backupPath) && store.SetOutcome(id, outcome);
}

bool MarkRepaired(const std::string& backupPath, std::int64_t id, const std::string& by) {
  Store store;
  return store.Open(backupPath) && store.MarkRepaired(id, by, std::time(nullptr));
}

std::string OutcomeText(const Record& record) {
  std::string text = record.outcome;
  if (record.outcome == kRunning && !platform::StillRunning(record.process))
    text = "ended while running";
  if (record.repairedAt != 0)
    text += "; repaired " + TimeText(record.repairedAt) + " by " + record.repairedBy;
  return text;
}

}  // namespace nvrecord
