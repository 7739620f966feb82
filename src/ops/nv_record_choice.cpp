#include "ops/nv_record_choice.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ops/nv_backup_file.h"
#include "ops/nv_record_store.h"

namespace nvrecord {
namespace {

// The newest sound backup file whose content has `checksum`: the current backup first, then
// the dated copies from the newest.
std::string SoundFileWithChecksum(const std::string& backupPath, const std::string& checksum) {
  std::vector<std::string> files = nvfile::DatedCopies(backupPath);
  files.push_back(backupPath);
  std::reverse(files.begin(), files.end());
  for (const std::string& file : files) {
    if (ChecksumOfFile(file) != checksum) continue;
    std::FILE* stream = std::fopen(file.c_str(), "r");
    if (stream == nullptr) continue;
    std::vector<std::string> lines;
    const bool sound = nvfile::ReadChecked(stream, lines);
    std::fclose(stream);
    if (sound) return file;
  }
  return "";
}

}  // namespace

Choice ChooseForModem(const std::string& backupPath, const std::string& serial, int port) {
  // The serial as the store keeps it: a modem's text, cut and made printable.
  const std::string wanted = CleanField(serial);
  const std::vector<Record> records = All(backupPath);
  auto newestWhere = [&](auto&& belongs) {
    Choice choice;
    for (const Record& r : records) {
      if (!belongs(r)) continue;
      choice.hasRecord = true;
      choice.newest = r;  // the records come oldest first
    }
    return choice;
  };
  Choice choice;
  if (!wanted.empty()) {
    choice = newestWhere([&](const Record& r) { return r.serial == wanted; });
    if (!choice.hasRecord)
      choice = newestWhere([&](const Record& r) { return r.serial.empty() && r.port == port; });
  } else {
    choice = newestWhere([&](const Record& r) { return r.port == port; });
  }
  if (choice.hasRecord && NeedsRepair(choice.newest))
    choice.file = SoundFileWithChecksum(backupPath, choice.newest.checksum);
  return choice;
}

}  // namespace nvrecord
