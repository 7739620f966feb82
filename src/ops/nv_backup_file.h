// The NV backup file: the count of item lines, then one line per entry of the NV item list, in
// its order, each the placeholder "0100" or the hex command text of the NV write that puts the
// item back. It is the only copy of the modem's own calibration and subscription data, so it is
// replaced only by a complete new backup, committed together with its record, and the one it
// replaces is kept beside it as a dated copy.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "data/nv_item_list.h"
#include "ops/backup_file_names.h"
#include "ops/nv_backup_record.h"

namespace nvfile {

constexpr char kFileName[] = "vkm_bkup.tmp";
constexpr char kPlaceholder[] = "0100";
// An item line: the length pair and two hex digits for each of the 133 packet bytes.
constexpr std::size_t kMaxItemLine = 2 + 2 * kNvItemPacketSize;
constexpr int kDatedCopiesKept = 10;

// True for the placeholder and for an NV write of an NV item packet: length pair 85, command
// byte 27, upper-case hex pairs, at most kMaxItemLine characters.
bool IsReplayableLine(const std::string& line);

// True when `line` may stand at place `index` (from 0) of the NV item list: the placeholder, or
// the NV write of that entry's item (its item number, and for an item read by instance, the
// instance index in the first data byte). `line` must be replayable.
bool CarriesListedItem(const std::string& line, int index);

// Reads and checks a whole backup file before anything of it is written to a modem: a count
// line of decimal digits, then exactly that many replayable lines, each ended by a newline, and
// nothing after them; the lines are the NV item list's items in its order, one per entry
// (CarriesListedItem), so a backup made by a program of another item list is refused. On
// success `lines` holds the item lines without their line ends; otherwise `badLine` (when
// given) receives the number of the first line that is wrong or missing, counted from 1.
bool ReadChecked(std::FILE* file, std::vector<std::string>& lines, int* badLine = nullptr);

// A new backup written beside the current one, put in its place only when complete.
class PendingBackup {
 public:
  explicit PendingBackup(std::string path);
  ~PendingBackup();
  PendingBackup(const PendingBackup&) = delete;
  PendingBackup& operator=(const PendingBackup&) = delete;

  // Creates the temporary file in the backup's folder; null on failure.
  std::FILE* Open();
  // A descriptor of its own, read-only, on the file written so far (flushed first): it stays on
  // this backup whatever later becomes of its name. -1 on failure. The caller closes it.
  int OpenReader();
  // Puts the new backup in place with its record, in the record store's write transaction,
  // which is the lock between the programs that commit backups: inserts `record` (setting
  // record.id), keeps a complete earlier backup as a dated copy, prunes the dated copies,
  // renames the new file over the backup, and commits. On failure (the record cannot be
  // written, the commit fails) the earlier backup is back under its name, the temporary file is
  // gone and there is no record.
  bool Commit(nvrecord::Record& record);
  // Closes and removes the temporary file; the earlier backup is untouched.
  void Abandon();

 private:
  std::string m_path;
  std::string m_tempPath;
  std::FILE* m_file = nullptr;
};

// Keeps the newest kDatedCopiesKept dated copies beside `path`, and besides them every copy
// whose items may be the only ones of a modem: those of a record that has neither ended well
// nor been repaired.
void PruneDatedCopies(const std::string& path, const std::vector<nvrecord::Record>& records);
}  // namespace nvfile
