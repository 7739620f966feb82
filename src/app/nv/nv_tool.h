// vkm310-nv: the technician's NV tool over the loader's own modem operations. It lists the NV
// backups in the state folder, backs the modem's NV items up without a flash, and restores a
// chosen backup; the modem is reset and waited for afterwards, as the update does.
#pragma once

#include <ctime>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace nvtool {

constexpr int kDone = 0;
constexpr int kFailed = 1;

// One backup file as the restore would see it.
struct BackupFile {
  std::string path;
  std::time_t modified = 0;
  bool sound = false;    // passes the restore's check of the whole file
  int badLine = 0;       // when not sound: the first line that is wrong or missing
  int items = 0;         // item lines
  int placeholders = 0;  // of them, items the modem did not read
  std::string checksum;  // of the whole content, as its records name it
};

BackupFile Inspect(const std::string& path);
// The current backup and its dated copies, newest first; files that cannot be read included.
std::vector<BackupFile> Backups();

// The commands; `port` 0: search COM1 to COM9. They return kDone or kFailed and say why on
// `err` in one line.
int List(std::ostream& out, std::ostream& err);
int Backup(int port, std::ostream& out, std::ostream& err);
// `file` empty: the backup of the update that failed after its backup on COM`port` (its newest
// record there says so); without such an update, or without a port, it asks for the file.
// Without `yes`, asks on `in` before it writes.
int Restore(const std::string& file, int port, bool yes, std::istream& in, std::ostream& out,
            std::ostream& err);

}  // namespace nvtool
