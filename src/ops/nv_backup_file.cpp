#include "ops/nv_backup_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "link/command_list.h"
#include "link/modem_link.h"
#include "ops/nv_record_store.h"

namespace nvfile {
namespace {

constexpr int kLineBufferSize = 400;

constexpr int kPacketBuffer = 136;  // an item line's packet, as the restore converts it

bool IsUpperHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// What an entry of the NV item list reads: the item number, and for an item read by instance
// the instance index (the first data byte).
struct ListedItem {
  unsigned item;
  bool byInstance;
  BYTE index;
};

std::vector<ListedItem> ReadListedItems() {
  std::vector<ListedItem> items;
  const int n = CountCommands(kNvItemList);
  for (int i = 0; i < n; ++i) {
    BYTE packet[kPacketBuffer];
    BYTE length = 0;
    CModemLink::HexToPacket(kNvItemList[i], packet, sizeof packet, &length);
    // Only a text that goes on past the item number's high byte names an instance.
    const bool named = std::strlen(kNvItemList[i]) > 8;
    items.push_back({static_cast<unsigned>(packet[1] | packet[2] << 8), named, packet[3]});
  }
  // An item read by instance is so in each of its entries, instance 0's short text included.
  for (ListedItem& a : items) {
    for (const ListedItem& b : items)
      a.byInstance = a.byInstance || (b.byInstance && b.item == a.item);
  }
  return items;
}

const std::vector<ListedItem>& ListedItems() {
  static const std::vector<ListedItem> items = ReadListedItems();
  return items;
}

// Reads one line with its line end; false at the end of the file, or for a line that does not
// fit the buffer or has no line end (a file cut short).
bool ReadLine(std::FILE* file, std::string& line) {
  char buffer[kLineBufferSize];
  if (std::fgets(buffer, sizeof buffer, file) == nullptr) return false;
  const std::size_t length = std::strlen(buffer);
  if (length == 0 || buffer[length - 1] != '\n') return false;
  line.assign(buffer, length - 1);
  return true;
}

bool ParseCount(const std::string& text, int& count) {
  if (text.empty() || text.size() > 6) return false;
  count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + (c - '0');
  }
  return true;
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool IsCompleteBackup(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::vector<std::string> lines;
  const bool complete = ReadChecked(file, lines);
  std::fclose(file);
  return complete;
}

// Links the current backup under a new dated name, "vkm_bkup-YYYYMMDD-HHMMSS-NNNN.tmp". Names
// sort in the order the copies were made: a copy made within the same second as the newest one
// (or while the clock stands behind it) takes that copy's date and the next sequence number.
bool KeepDatedCopy(const std::string& path, std::string& copy) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &local);
  std::string stamp = date;
  int sequence = 0;
  const std::vector<std::string> copies = DatedCopies(path);
  const std::size_t stampStart = DatedPrefix(path).size();
  constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS
  if (!copies.empty() && copies.back().size() >= stampStart + kStampLength + 5) {
    const std::string& newest = copies.back();
    const std::string newestStamp = newest.substr(stampStart, kStampLength);
    if (newestStamp >= stamp) {
      stamp = newestStamp;
      sequence = std::atoi(newest.substr(stampStart + kStampLength + 1, 4).c_str()) + 1;
    }
  }
  for (; sequence < 10000; ++sequence) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%04d", sequence);
    copy = DatedPrefix(path) + stamp + suffix + Extension(path);
    if (link(path.c_str(), copy.c_str()) == 0) return true;
    if (errno != EEXIST) break;
  }
  copy.clear();
  return false;
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool IsReplayableLine(const std::string& line) {
  if (line == kPlaceholder) return true;
  if (line.size() < 4 || line.size() > kMaxItemLine || line.size() % 2 != 0) return false;
  if (line.compare(0, 4, "8527") != 0) return false;
  return std::all_of(line.begin(), line.end(), IsUpperHex);
}

bool CarriesListedItem(const std::string& line, int index) {
  const std::vector<ListedItem>& listed = ListedItems();
  if (index < 0 || static_cast<std::size_t>(index) >= listed.size()) return false;
  if (line == kPlaceholder) return true;
  BYTE packet[kPacketBuffer];
  BYTE length = 0;
  CModemLink::HexToPacket(line.c_str(), packet, sizeof packet, &length);
  const ListedItem& item = listed[static_cast<std::size_t>(index)];
  return static_cast<unsigned>(packet[1] | packet[2] << 8) == item.item &&
         (!item.byInstance || packet[3] == item.index);
}

bool ReadChecked(std::FILE* file, std::vector<std::string>& lines, int* badLine) {
  lines.clear();
  std::string line;
  int count = 0;
  auto bad = [badLine](int number) {
    if (badLine != nullptr) *badLine = number;
    return false;
  };
  if (!ReadLine(file, line) || !ParseCount(line, count)) return bad(1);
  // Each line must be the item the list has at its place: the first line that is not, or the
  // first that is missing, is the bad one.
  const int listed = static_cast<int>(ListedItems().size());
  for (int k = 0; k < count; ++k) {
    if (!ReadLine(file, line) || !IsReplayableLine(line) || !CarriesListedItem(line, k))
      return bad(k + 2);
    lines.push_back(line);
  }
  if (count < listed) return bad(count + 2);
  if (std::fgetc(file) != EOF || std::ferror(file)) return bad(count + 2);
  if (badLine != nullptr) *badLine = 0;
  return true;
}

void PruneDatedCopies(const std::string& path, const std::vector<nvrecord::Record>& records) {
  std::set<std::string> needed;
  for (const nvrecord::Record& record : records) {
    if (record.outcome != nvrecord::kDone && record.repairedAt == 0) needed.insert(record.checksum);
  }
  const std::vector<std::string> copies = DatedCopies(path);
  for (std::size_t i = 0; i + kDatedCopiesKept < copies.size(); ++i) {
    if (needed.count(nvrecord::ChecksumOfFile(copies[i])) == 0) unlink(copies[i].c_str());
  }
}

PendingBackup::PendingBackup(std::string path) : m_path(std::move(path)) {}

PendingBackup::~PendingBackup() {
  Abandon();
}

std::FILE* PendingBackup::Open() {
  std::string pattern = m_path + ".new-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  m_file = fdopen(fd, "w");
  if (m_file == nullptr) {
    close(fd);
    unlink(pattern.c_str());
    return nullptr;
  }
  m_tempPath = pattern;
  return m_file;
}

int PendingBackup::OpenReader() {
  if (m_file == nullptr || std::fflush(m_file) != 0) return -1;
  return open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC);
}

bool PendingBackup::Commit(nvrecord::Record& record) {
  record.id = 0;
  if (m_file == nullptr) return false;
  bool written = std::fflush(m_file) == 0 && !std::ferror(m_file) && fsync(fileno(m_file)) == 0;
  struct stat own {};
  written = fstat(fileno(m_file), &own) == 0 && written;
  written = std::fclose(m_file) == 0 && written;
  m_file = nullptr;
  if (!written) {
    Abandon();
    return false;
  }
  // From the insert to the COMMIT no other program commits a backup: the earlier backup it
  // links as a dated copy and the name it renames over are this commit's alone.
  nvrecord::Store store;
  if (!store.Open(m_path) || !store.Begin() || !store.Insert(record)) {
    record.id = 0;
    Abandon();
    return false;  // the store rolls the transaction back
  }
  std::string copy;
  if (IsCompleteBackup(m_path) && !KeepDatedCopy(m_path, copy)) {
    record.id = 0;
    Abandon();
    return false;
  }
  std::vector<nvrecord::Record> records;
  // Without the records nothing can tell which copies are needed: none is pruned.
  if (store.Records(records)) PruneDatedCopies(m_path, records);
  if (std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
    if (!copy.empty()) unlink(copy.c_str());
    record.id = 0;
    Abandon();
    return false;
  }
  m_tempPath.clear();
  SyncFolder(Folder(m_path));
  if (store.Commit()) return true;

  // Without its record the new backup must not stand as the current one: the earlier backup
  // goes back under its name, under the lock again if the failed COMMIT let it go, and only
  // while the name is still this backup's.
  if (!store.InTransaction()) store.Begin();
  struct stat now {};
  if (stat(m_path.c_str(), &now) == 0 && now.st_dev == own.st_dev && now.st_ino == own.st_ino) {
    if (copy.empty()) {
      unlink(m_path.c_str());
    } else {
      std::rename(copy.c_str(), m_path.c_str());
    }
    SyncFolder(Folder(m_path));
  }
  store.Rollback();
  record.id = 0;
  return false;
}

void PendingBackup::Abandon() {
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_tempPath.empty()) {
    unlink(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

}  // namespace nvfile
