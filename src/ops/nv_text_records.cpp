/*
 * Reads the text records of backups into Record values. ReadTextRecord takes one file in a single
 * read, splits it into key=value lines, checks every value as a clean field and each known key by
 * its own rule, and fails on any bad line. TextRecords runs it over every record file FilesNamed
 * finds in a folder, keeps the whole ones and orders them by time.
 */
#include "ops/nv_text_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "ops/backup_file_names.h"
#include "ops/nv_record_store.h"

namespace nvrecord {
namespace {

constexpr std::size_t kMaxRecordBytes = 4096;

// At most 18 digits: every number read fits the store's 64-bit signed integers.
bool ParseNumber(const std::string& text, unsigned long long& value) {
  // 18 digits reach at most 999999999999999999, below 2^63 - 1, so strtoull cannot overflow and
  // the value fits a signed 64-bit field; a sign, a space or an empty text is refused.
  if (text.empty() || text.size() > 18) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

bool ReadTextRecord(const std::string& path, Record& record) {
  // Cleared first, so that no field from an earlier record survives into this one.
  record = Record{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One byte past the bound: a file longer than kMaxRecordBytes fills the buffer and is refused
  // below.
  char buffer[kMaxRecordBytes + 1];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0 || static_cast<std::size_t>(got) > kMaxRecordBytes) return false;
  const std::string text(buffer, static_cast<std::size_t>(got));

  // Counts recognised lines only; a repeated key counts again, and its last value stands.
  int seen = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // cut short
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (!IsCleanField(value)) return false;
    unsigned long long number = 0;
    if (key == "program") {
      record.program = value;
    } else if (key == "port") {
      // Port 0 stays the mark of a missing port, which the final check relies on.
      if (!ParseNumber(value, number) || number < 1 || number > 255) return false;
      record.port = static_cast<int>(number);
    } else if (key == "version") {
      record.version = value;
    } else if (key == "time") {
      if (!ParseNumber(value, number)) return false;
      record.time = static_cast<std::time_t>(number);
    } else if (key == "backup") {
      if (!IsChecksum(value)) return false;
      record.checksum = value;
    } else if (key == "outcome") {
      if (value.empty()) return false;
      record.outcome = value;
    } else if (key == "pid") {
      if (!ParseNumber(value, number)) return false;
      record.process.pid = static_cast<long>(number);
    } else if (key == "started") {
      if (!ParseNumber(value, number)) return false;
      record.process.startTicks = number;
    } else if (key == "boot") {
      record.process.bootId = value;
    } else {
      continue;  // a field of a later version
    }
    ++seen;
  }
  // The fields that tell which modem and which backup must all be there.
  return !record.program.empty() && record.port != 0 && !record.checksum.empty() &&
         !record.outcome.empty() && record.time != 0 && seen >= 6;
}

std::vector<Record> TextRecords(const std::string& folder) {
  struct Named {
    std::string name;
    Record record;
  };
  std::vector<Named> found;
  for (const std::string& path :
       nvfile::FilesNamed(folder, kTextRecordStem, kTextRecordExtension)) {
    Record record;
    if (ReadTextRecord(path, record)) found.push_back({path, record});
  }
  // FilesNamed gives them by name: a stable sort keeps that order among equal times.
  std::stable_sort(found.begin(), found.end(),
                   [](const Named& a, const Named& b) { return a.record.time < b.record.time; });
  // Only the records go out; the names served only to order ties.
  std::vector<Record> records;
  records.reserve(found.size());
  for (Named& n : found) records.push_back(std::move(n.record));
  return records;
}

}  // namespace nvrecord
