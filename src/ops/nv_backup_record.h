// Where an NV backup came from and how its update ended, kept in a small text file beside the
// backups ("vkm_bkup-record-YYYYMMDD-HHMMSS-NNNN.txt", named by when the backup was made). The
// backup file itself keeps its format; a record names its backup by the checksum of its
// content, which also holds when the backup has since become a dated copy.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/process_identity.h"

namespace nvrecord {

constexpr char kRunning[] = "running";
constexpr char kDone[] = "done";
constexpr char kFailedAt[] = "failed at ";  // followed by the step: "failed at Download"

struct Record {
  std::string path;                   // the record's own file
  std::string program;                // "vkm310-loader" (an update) or "vkm310-nv" (a backup alone)
  int port = 0;                       // n of COMn
  std::string version;                // the modem's firmware version when it was found
  std::time_t time = 0;               // when the backup was made
  std::string checksum;               // of the backup's content (Checksum)
  std::string outcome;                // kRunning, kDone, or kFailedAt and the step
  platform::ProcessIdentity process;  // the program that made it
};

// The checksum of a backup's content: 16 hex digits.
std::string Checksum(const std::string& content);
// The whole content of the file open on `fd`, read from its start; false on a read error or a
// file larger than any backup can be.
bool ReadAll(int fd, std::string& content);
// The checksum of the file at `path`; empty when it cannot be read whole.
std::string ChecksumOfFile(const std::string& path);

// Writes a new record for `record` beside the backup at `backupPath`, its name from
// record.time; sets record.path. False when it cannot be written whole.
bool Create(const std::string& backupPath, Record& record);
// Replaces the record's file with `record` (a new outcome) in one step.
bool Update(const Record& record);
// Reads one record; false for a file that is not a whole record. Every field is checked: the
// file may have been edited or cut short.
bool Read(const std::string& path, Record& record);
// The records beside the backup at `backupPath`, oldest first.
std::vector<Record> All(const std::string& backupPath);

// True for an update that stopped between its backup and its end: failed at a step, or still
// marked running while its program is gone.
bool UpdateCutShort(const Record& record);
// The backup to put back into the modem on COM`port`: that of the update there that stopped
// between its backup and its end, when the newest record of that port says so.
struct PortChoice {
  bool hasRecord = false;  // a record of that port exists; `newest` is the newest one
  Record newest;
  std::string file;  // the sound backup file holding its items; empty when none is chosen
};
PortChoice ChooseForPort(const std::string& backupPath, int port);

// What to show for the outcome: kRunning becomes "ended while running" once its program is gone.
std::string OutcomeText(const Record& record);

}  // namespace nvrecord
