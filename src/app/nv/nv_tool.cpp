#include "app/nv/nv_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "app/same_modem.h"
#include "app/tool_support.h"
#include "link/modem_link.h"
#include "ops/modem_reset.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_choice.h"
#include "ops/spc_unlock.h"
#include "platform/data_files.h"
#include "platform/framework/progress_ctrl.h"
#include "platform/services.h"
#include "platform/update_guard.h"
#include "update/modem_probes.h"

namespace nvtool {
namespace {

constexpr char kProgram[] = "vkm310-nv";
constexpr char kRepairName[] = "vkm310-nv restore";

std::string CurrentPath() {
  return platform::StateFilePath(nvfile::kFileName);
}

std::string Known(const std::string& text) {
  return text.empty() ? "unknown" : text;
}

// --- Finding the modem -----------------------------------------------------------------

enum class Answered { kNothing, kHeld, kAt, kDm };

// What answers on COMn: the discovery's AT probe, or else the DM offline request; or the port
// is held open by another program (which may be talking to a modem there). The port is closed
// again.
Answered Probe(CModemLink& link, int port) {
  Answered answered = Answered::kNothing;
  if (link.ProbePort(port)) {
    answered = Answered::kAt;
  } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
    answered = Answered::kHeld;
  } else if (update::ProbeDm(link, port)) {
    answered = Answered::kDm;
  }
  link.ClosePort();
  return answered;
}

// Reads the version and the serial of the modem on COMn, which answered as `answered`. A modem
// in its DM mode cannot answer AT commands: it is reset, and read once it has restarted. The
// modem is left in its AT command state with the port open.
bool Identify(CModemLink& link, int port, Answered answered, tools::ModemSeen& seen,
              std::ostream& out, std::ostream& err) {
  if (answered == Answered::kDm) {
    out << "Modem found on COM" << port
        << ", in its DM mode: reset, so that it tells its serial number\n";
    if (!update::ProbeDm(link, port) || !ops::ResetModem(link)) {
      err << kProgram << ": the modem on COM" << port
          << " in its DM mode did not take the reset request\n";
      return false;
    }
    out << "Wait Modem Reset ...\n" << std::flush;
    link.SetLinkMode(kLinkAt);
    update::WaitForBoot();
  } else if (!link.ProbePort(port)) {
    err << kProgram << ": the modem on COM" << port << " no longer answers\n";
    return false;
  }
  char version[24] = "";
  link.InitModem(version, sizeof version);
  link.m_strModemVersion = CModemLink::VersionOf(version);
  link.ReadSerial();
  seen.port = port;
  seen.version = link.m_strModemVersion;
  seen.serial = link.m_strModemSerial;
  out << "Modem found on COM" << port << ": firmware " << Known(seen.version) << ", serial "
      << Known(seen.serial) << "\n";
  return true;
}

// The one modem to work on: the one on COM`port`, or the only one on COM1 to COM9. With more
// than one there, the technician must name the port: the backup of one modem must not go into
// another that happened to answer first.
bool FindModem(CModemLink& link, int port, tools::ModemSeen& seen, std::ostream& out,
               std::ostream& err) {
  out << "Searching the modem ...\n" << std::flush;
  if (port != 0) {
    const Answered answered = Probe(link, port);
    if (answered == Answered::kHeld) {
      err << kProgram << ": COM" << port << " is held by another program\n";
      return false;
    }
    if (answered == Answered::kNothing) {
      err << kProgram << ": no modem answering on COM" << port << "\n";
      return false;
    }
    return Identify(link, port, answered, seen, out, err);
  }
  std::vector<std::pair<int, Answered>> found;
  for (int p = 1; p <= 9; ++p) {
    const Answered answered = Probe(link, p);
    if (answered != Answered::kNothing) found.emplace_back(p, answered);
  }
  if (found.empty()) {
    err << kProgram << ": no modem found on COM1..COM9\n";
    return false;
  }
  if (found.size() > 1 || found[0].second == Answered::kHeld) {
    err << kProgram << ":";
    for (const auto& [p, answered] : found)
      err << " COM" << p << (answered == Answered::kHeld ? " (held by another program)" : "");
    err << ": more than one port may hold the modem; name the port with --port N\n";
    return false;
  }
  return Identify(link, found[0].first, found[0].second, seen, out, err);
}

// The modem found, from its AT command state into its DM mode and offline.
bool ToDm(CModemLink& link, std::ostream& err) {
  if (link.SetLinkMode(kLinkDm) && link.GoOffline()) return true;
  err << kProgram << ": the modem did not go into its DM mode and offline\n";
  return false;
}

void WaitForTheModem(CModemLink& link, std::ostream& out) {
  out << "Wait Modem Reset ...\n" << std::flush;
  update::WaitForRestart(link);
}

// The DM reset request, then the wait: the modem is left as it was found. False when the modem
// did not take the request.
bool ResetAndWait(CModemLink& link, std::ostream& out) {
  if (!ops::ResetModem(link)) return false;
  WaitForTheModem(link, out);
  return true;
}

// The SPC unlock; on a refusal the modem is reset and waited for.
bool Unlock(CModemLink& link, std::ostream& out, std::ostream& err) {
  if (ops::UnlockSpc(link)) return true;
  err << kProgram << ": SPC refused by the modem\n";
  ResetAndWait(link, out);
  return false;
}

// --- Choosing the backup ---------------------------------------------------------------

// The choice by record, told as vkm310-nv tells it: which update it took, or why none, and that
// the technician is to name the file then.
bool ChooseByRecord(const tools::ModemSeen& modem, ChosenBackup& chosen, std::ostream& out,
                    std::ostream& err) {
  std::string why;
  if (!nvtool::ChooseByRecord(modem.serial, modem.port, chosen, why)) {
    err << kProgram << ": " << why
        << "; name the backup FILE to restore (vkm310-nv list shows them)\n";
    return false;
  }
  const nvrecord::Record& taken = chosen.record;
  out << "The update " << WhichModem(modem.serial, modem.port) << " of "
      << nvrecord::TimeText(taken.time) << " (firmware " << Known(taken.version) << ") "
      << nvrecord::OutcomeText(taken) << ": taking its backup\n";
  return true;
}

BackupFile InspectContent(const std::string& path, const std::string& content) {
  BackupFile backup;
  backup.path = path;
  backup.checksum = nvrecord::Checksum(content);
  std::FILE* file = fmemopen(const_cast<char*>(content.data()), content.size(), "r");
  if (content.empty() || file == nullptr) {
    if (file != nullptr) std::fclose(file);
    backup.badLine = 1;
    return backup;
  }
  std::vector<std::string> lines;
  backup.sound = nvfile::ReadChecked(file, lines, &backup.badLine);
  std::fclose(file);
  backup.items = static_cast<int>(lines.size());
  for (const std::string& line : lines) backup.placeholders += line == nvfile::kPlaceholder;
  return backup;
}

}  // namespace

std::string WhichModem(const std::string& serial, int port) {
  return serial.empty() ? "on COM" + std::to_string(port) : "of the modem with serial " + serial;
}

bool ChooseByRecord(const std::string& serial, int port, ChosenBackup& chosen, std::string& why) {
  const std::string which = WhichModem(serial, port);
  const nvrecord::Choice choice = nvrecord::ChooseForModem(CurrentPath(), serial, port);
  const nvrecord::Record& newest = choice.newest;
  if (!choice.hasRecord || !nvrecord::NeedsRepair(newest)) {
    why = "no update " + which + " that failed after its backup";
    if (choice.hasRecord)
      why += " (the last backup: " + nvrecord::TimeText(newest.time) + ", " +
             nvrecord::OutcomeText(newest) + ")";
    return false;
  }
  if (choice.file.empty()) {
    why = "the backup of the update that failed " + which + " (" + nvrecord::TimeText(newest.time) +
          ") is gone or damaged";
    return false;
  }
  chosen.path = choice.file;
  chosen.checksum = newest.checksum;
  chosen.hasRecord = true;
  chosen.record = newest;
  return true;
}

void ShowRecord(const nvrecord::Record& r, std::ostream& out) {
  out << "  backed up " << nvrecord::TimeText(r.time) << " by " << r.program << " on COM" << r.port
      << " from the modem with serial " << Known(r.serial) << ", firmware " << Known(r.version)
      << ": " << nvrecord::OutcomeText(r) << "\n";
}

bool RecordOf(const std::string& checksum, nvrecord::Record& record) {
  const std::vector<nvrecord::Record> all = nvrecord::All(CurrentPath());
  for (auto r = all.rbegin(); r != all.rend(); ++r) {
    if (r->checksum != checksum) continue;
    record = *r;
    return true;
  }
  return false;
}

BackupFile Inspect(const std::string& path) {
  BackupFile backup;
  backup.path = path;
  backup.badLine = 1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    backup.unreadable = std::strerror(errno);
    return backup;
  }
  std::string content;
  struct stat info {};
  const bool read = fstat(fd, &info) == 0 && nvrecord::ReadAll(fd, content);
  ::close(fd);
  if (!read) {
    backup.unreadable = "cannot be read whole";
    return backup;
  }
  backup = InspectContent(path, content);
  backup.modified = info.st_mtime;
  return backup;
}

std::vector<BackupFile> Backups() {
  std::vector<BackupFile> all;
  const std::string current = CurrentPath();
  if (current.empty()) return all;
  struct stat info {};
  if (stat(current.c_str(), &info) == 0) all.push_back(Inspect(current));
  std::vector<std::string> copies = nvfile::DatedCopies(current);
  std::reverse(copies.begin(), copies.end());  // their names sort oldest first
  for (const std::string& copy : copies) all.push_back(Inspect(copy));
  return all;
}

int List(std::ostream& out, std::ostream& err) {
  const std::vector<BackupFile> all = Backups();
  if (all.empty()) {
    err << kProgram << ": no NV backup in " << platform::StateFolder() << "\n";
    return kFailed;
  }
  const std::vector<nvrecord::Record> records = nvrecord::All(CurrentPath());
  for (const BackupFile& b : all) {
    out << nvrecord::TimeText(b.modified) << "  ";
    if (b.sound) {
      out << b.items << " items, " << b.placeholders << " not read  ok       ";
    } else if (!b.unreadable.empty()) {
      out << "unreadable: " << b.unreadable << "  ";
    } else {
      out << "damaged: line " << b.badLine << "                 ";
    }
    out << "  " << b.path << "\n";
    // Where it came from: every record of the same items, newest first.
    for (auto r = records.rbegin(); r != records.rend(); ++r)
      if (r->checksum == b.checksum) ShowRecord(*r, out);
  }
  return kDone;
}

int Backup(int port, std::ostream& out, std::ostream& err) {
  tools::ProgressLines progress(out);
  CModemLink link;
  link.m_strProgram = kProgram;
  // From the first request on, no signal leaves the modem half-way, nor the machine shut down.
  const platform::UpdateGuard guard;
  tools::ModemSeen seen;
  if (!FindModem(link, port, seen, out, err) || !ToDm(link, err) || !Unlock(link, out, err))
    return kFailed;
  out << "NV Backup Processing ...\n" << std::flush;
  const bool saved = link.BackupNv();
  // A backup on its own is done once it is written.
  if (saved) link.EndOwnBackup(nvrecord::kDone);
  // The modem is reset and waited for whatever happened, so that it is left as it was found.
  const bool reset = ResetAndWait(link, out);
  if (!saved) {
    err << kProgram << ": the NV backup failed; the earlier backup is untouched\n";
    return kFailed;
  }
  out << "Backup written: " << CurrentPath() << "\n";
  if (!reset) {
    err << kProgram << ": the modem did not take the reset request\n";
    return kFailed;
  }
  return kDone;
}

int Restore(const RestoreOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
  if (options.file.empty() && options.port == 0) {
    err << kProgram
        << ": which modem? Give --port N to take the backup of the update that "
           "failed on the modem there, or name the backup FILE to restore "
           "(vkm310-nv list shows them)\n";
    return kFailed;
  }
  // Nothing is asked of a modem that could not be written on battery power.
  if (!tools::OnAcLine(kProgram, err)) return kFailed;
  if (!options.file.empty()) {
    const BackupFile named = Inspect(options.file);
    if (!named.unreadable.empty()) {
      err << kProgram << ": cannot read " << options.file << ": " << named.unreadable << "\n";
      return kFailed;
    }
    if (!named.sound) {
      err << kProgram << ": backup file damaged: line " << named.badLine << "\n";
      return kFailed;
    }
  }

  // The modem first: which one it is decides which backup may go into it.
  tools::ProgressLines progress(out);
  CModemLink link;
  tools::ModemSeen modem;
  if (!FindModem(link, options.port, modem, out, err)) return kFailed;

  ChosenBackup chosen;
  if (options.file.empty()) {
    if (!ChooseByRecord(modem, chosen, out, err)) return kFailed;
  } else {
    chosen.path = options.file;
  }
  // Held from here to the last write: exactly the content checked and shown is written, whatever
  // becomes of the file's name meanwhile (another loader's backup may take it).
  if (!link.HoldBackup(chosen.path, chosen.checksum)) {
    err << kProgram << ": " << chosen.path << " changed since it was chosen, or cannot be read\n";
    return kFailed;
  }
  chosen.checksum = link.m_strOwnChecksum;
  std::string content;
  nvrecord::ReadAll(link.m_nOwnBackup, content);
  BackupFile backup = InspectContent(chosen.path, content);
  if (!backup.sound) {
    err << kProgram << ": backup file damaged: line " << backup.badLine << "\n";
    return kFailed;
  }
  if (!chosen.hasRecord) chosen.hasRecord = RecordOf(chosen.checksum, chosen.record);

  out << "Restore " << chosen.path << "\n  " << backup.items << " items, " << backup.placeholders
      << " not read\n";
  if (chosen.hasRecord) ShowRecord(chosen.record, out);
  out << "into the modem on COM" << modem.port << ": serial " << Known(modem.serial)
      << ", firmware " << Known(modem.version) << "\n";
  if (!tools::MayWriteInto(kProgram, chosen.path, chosen.hasRecord ? &chosen.record : nullptr,
                           modem, options.unverifiedModem, in, out, err))
    return kFailed;
  if (!options.yes && !tools::Confirmed("Write these NV items into the modem on COM" +
                                            std::to_string(modem.port) + "?",
                                        in, out)) {
    err << kProgram << ": not restored\n";
    return kFailed;
  }

  // From the first write to the modem's restart no signal cuts the restore short, and the
  // machine is not shut down.
  const platform::UpdateGuard guard;
  if (!ToDm(link, err) || !Unlock(link, out, err)) return kFailed;
  out << "NV Restoring ...\n" << std::flush;
  if (!link.RestoreNv()) {
    err << kProgram << ": the NV restore failed\n";
    return kFailed;
  }
  WaitForTheModem(link, out);
  if (chosen.hasRecord && !nvrecord::MarkRepaired(CurrentPath(), chosen.record.id, kRepairName))
    err << kProgram
        << ": the items are back, but the backup's record could not be marked as "
           "repaired\n";
  out << "Restored from " << chosen.path << "\n";
  return kDone;
}

}  // namespace nvtool
