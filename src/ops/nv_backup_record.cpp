#include "ops/nv_backup_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ops/nv_backup_file.h"

namespace nvrecord {
namespace {

constexpr char kRecordStem[] = "vkm_bkup-record-";
constexpr char kRecordExtension[] = ".txt";
// A backup holds a count line and 51 item lines of at most 269 characters.
constexpr std::size_t kMaxBackupBytes = 64 * 1024;
constexpr std::size_t kMaxRecordBytes = 4096;
constexpr std::size_t kMaxFieldLength = 64;

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool Printable(const std::string& text) {
  return text.size() <= kMaxFieldLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A version text is the modem's: untrusted, so it is cut and made printable.
std::string CleanField(const std::string& text) {
  std::string clean = text.substr(0, std::min(text.size(), kMaxFieldLength));
  for (char& c : clean)
    if (c < 0x20 || c >= 0x7F) c = '?';
  return clean;
}

bool ParseNumber(const std::string& text, unsigned long long& value) {
  if (text.empty() || text.size() > 20) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

bool IsChecksum(const std::string& text) {
  return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string Format(const Record& r) {
  char text[kMaxRecordBytes];
  std::snprintf(text, sizeof text,
                "program=%s\nport=%d\nversion=%s\ntime=%lld\nbackup=%s\noutcome=%s\npid=%ld\n"
                "started=%llu\nboot=%s\n",
                CleanField(r.program).c_str(), r.port, CleanField(r.version).c_str(),
                static_cast<long long>(r.time), r.checksum.c_str(), CleanField(r.outcome).c_str(),
                r.process.pid, r.process.startTicks, CleanField(r.process.bootId).c_str());
  return text;
}

// Writes `text` to `path` through a temporary file renamed over it, flushed to disk first.
// With `exclusive`, an existing file at `path` is left alone and the call fails.
bool WriteWhole(const std::string& path, const std::string& text, bool exclusive) {
  std::string temp = path + ".new-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool written =
      ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (written) {
    if (exclusive) {
      written = ::link(temp.c_str(), path.c_str()) == 0;
    } else {
      written = std::rename(temp.c_str(), path.c_str()) == 0;
    }
  }
  ::unlink(temp.c_str());  // after a rename there is nothing left to remove
  return written;
}

}  // namespace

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
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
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
  return read ? Checksum(content) : "";
}

bool Create(const std::string& backupPath, Record& record) {
  std::tm local{};
  localtime_r(&record.time, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &local);
  const std::string stem = Folder(backupPath) + "/" + kRecordStem + date;
  const std::string text = Format(record);
  // Several loaders may back up within the same second: the first free number is taken.
  for (int sequence = 0; sequence < 10000; ++sequence) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%04d", sequence);
    const std::string path = stem + suffix + kRecordExtension;
    if (::access(path.c_str(), F_OK) == 0) continue;
    if (WriteWhole(path, text, true)) {
      record.path = path;
      return true;
    }
    if (::access(path.c_str(), F_OK) != 0) return false;  // not a lost race: a real failure
  }
  return false;
}

bool Update(const Record& record) {
  return !record.path.empty() && WriteWhole(record.path, Format(record), false);
}

bool Read(const std::string& path, Record& record) {
  record = Record{};
  record.path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[kMaxRecordBytes + 1];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0 || static_cast<std::size_t>(got) > kMaxRecordBytes) return false;
  const std::string text(buffer, static_cast<std::size_t>(got));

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
    if (!Printable(value)) return false;
    unsigned long long number = 0;
    if (key == "program") {
      record.program = value;
    } else if (key == "port") {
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

std::vector<Record> All(const std::string& backupPath) {
  std::vector<Record> records;
  const std::string folder = Folder(backupPath);
  for (const std::string& path : nvfile::FilesNamed(folder, kRecordStem, kRecordExtension)) {
    Record record;
    if (Read(path, record)) records.push_back(record);
  }
  return records;
}

bool UpdateCutShort(const Record& record) {
  if (record.program != "vkm310-loader") return false;
  if (record.outcome.rfind(kFailedAt, 0) == 0) return true;
  return record.outcome == kRunning && !platform::StillRunning(record.process);
}

PortChoice ChooseForPort(const std::string& backupPath, int port) {
  PortChoice choice;
  for (const Record& r : All(backupPath)) {
    if (r.port == port && (!choice.hasRecord || r.time >= choice.newest.time)) {
      choice.newest = r;
      choice.hasRecord = true;
    }
  }
  if (!choice.hasRecord || !UpdateCutShort(choice.newest)) return choice;
  std::vector<std::string> files = nvfile::DatedCopies(backupPath);
  files.push_back(backupPath);
  std::reverse(files.begin(), files.end());  // newest first
  for (const std::string& file : files) {
    if (ChecksumOfFile(file) != choice.newest.checksum) continue;
    std::FILE* stream = std::fopen(file.c_str(), "r");
    if (stream == nullptr) continue;
    std::vector<std::string> lines;
    const bool sound = nvfile::ReadChecked(stream, lines);
    std::fclose(stream);
    if (sound) {
      choice.file = file;
      break;
    }
  }
  return choice;
}

std::string OutcomeText(const Record& record) {
  if (record.outcome == kRunning && !platform::StillRunning(record.process))
    return "ended while running";
  return record.outcome;
}

}  // namespace nvrecord
