// vkm310-nv: the technician's NV tool over the loader's own modem operations. It lists the NV
// backups in the state folder, backs the modem's NV items up without a flash, and restores a
// chosen backup; the modem is reset and waited for afterwards, as the update does.
#pragma once

#include <ctime>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "ops/nv_backup_record.h"

namespace nvtool {

constexpr int kDone = 0;
constexpr int kFailed = 1;

// One backup file as the restore would see it.
struct BackupFile {
  std::string path;
  std::time_t modified = 0;
  bool sound = false;      // passes the restore's check of the whole file
  int badLine = 0;         // when not sound: the first line that is wrong or missing
  int items = 0;           // item lines
  int placeholders = 0;    // of them, items the modem did not read
  std::string checksum;    // of the whole content, as its records name it
  std::string unreadable;  // why the file cannot be read; empty when it could be
};

BackupFile Inspect(const std::string& path);

// The backup a restore writes: its file, the checksum of the content checked, and the record
// it was made with, when one says.
struct ChosenBackup {
  std::string path;
  std::string checksum;  // empty until the file is held
  bool hasRecord = false;
  nvrecord::Record record;
};
// "of the modem with serial S", or "on COMn" for a modem that tells no serial.
std::string WhichModem(const std::string& serial, int port);
// The backup of the modem's update that stopped between its backup and its end, when the
// modem's newest record says so: its records chosen by its serial, or by its port when it tells
// none. Anything else (no such update, a record already repaired, a backup gone or damaged) is
// a choice for the technician, not a guess: false, with the reason on `why`.
bool ChooseByRecord(const std::string& serial, int port, ChosenBackup& chosen, std::string& why);
// One line under a backup: when, by which program, on which port, from which modem it was made,
// and how its update ended.
void ShowRecord(const nvrecord::Record& record, std::ostream& out);
// The newest record made with a backup of exactly this content (by its checksum).
bool RecordOf(const std::string& checksum, nvrecord::Record& record);
// The current backup and its dated copies, newest first; files that cannot be read included.
std::vector<BackupFile> Backups();

// The commands; `port` 0: search COM1 to COM9. They return kDone or kFailed and say why on
// `err` in one line.
int List(std::ostream& out, std::ostream& err);
int Backup(int port, std::ostream& out, std::ostream& err);
struct RestoreOptions {
  // The backup to write; empty: that of the update of the modem on COM`port` that failed after
  // its backup (its newest record says so). Without such an update, or without a port, the
  // technician is asked to name the file.
  std::string file;
  int port = 0;                  // 0: the one modem on COM1 to COM9
  bool yes = false;              // no question before the write
  bool unverifiedModem = false;  // writes also where a serial is unknown (--yes does not)
};
// Finds the modem and reads its serial first, then chooses the backup, shows both, checks that
// the backup is this modem's, and asks on `in` before it writes.
int Restore(const RestoreOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace nvtool
