#include "app/nv/nv_tool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "app/tool_support.h"
#include "link/modem_link.h"
#include "ops/modem_reset.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "ops/spc_unlock.h"
#include "platform/data_files.h"
#include "platform/framework/progress_ctrl.h"
#include "platform/services.h"
#include "update/modem_probes.h"

namespace nvtool {
namespace {

std::string CurrentPath() {
  return platform::StateFilePath(nvfile::kFileName);
}

// The modem found (on `port`, or on the first of COM1 to COM9 that answers), in DM mode and
// offline; false with the reason on `err`.
bool Connect(CModemLink& link, int port, std::ostream& out, std::ostream& err) {
  out << "Searching the modem ...\n" << std::flush;
  const int first = port == 0 ? 1 : port;
  const int last = port == 0 ? 9 : port;
  for (int p = first; p <= last; ++p) {
    if (!link.ProbePort(p)) continue;
    char version[24] = "";
    link.InitModem(version, sizeof version);
    out << "Modem found on COM" << p << ": " << version << "\n";
    link.m_strModemVersion = CModemLink::VersionOf(version);
    if (link.SetLinkMode(0) && link.GoOffline()) return true;
    err << "vkm310-nv: the modem did not go into its DM mode and offline\n";
    return false;
  }
  for (int p = first; p <= last; ++p) {
    if (!update::ProbeDm(link, p)) continue;
    out << "Modem found on COM" << p << ", in its DM mode\n";
    return true;
  }
  if (port == 0) {
    err << "vkm310-nv: no modem found on COM1..COM9\n";
  } else {
    err << "vkm310-nv: no modem answering on COM" << port << "\n";
  }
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
  err << "vkm310-nv: SPC refused by the modem\n";
  ResetAndWait(link, out);
  return false;
}

// The backup of the update that stopped between its backup and its end on COM`port`, when the
// newest record of that port says so: the items of the modem on that port now. Anything else
// (no port, no record, an update that ended well or still runs, a backup gone or damaged) is a
// choice for the technician, not a guess.
bool ChooseForPort(int port, BackupFile& chosen, std::ostream& out, std::ostream& err) {
  const char* const kAsk = "name the backup FILE to restore (vkm310-nv list shows them)";
  if (port == 0) {
    err << "vkm310-nv: which modem? Give --port N to take the backup of the update that failed "
           "on COMN, or "
        << kAsk << "\n";
    return false;
  }
  const nvrecord::Choice choice = nvrecord::ChooseForModem(CurrentPath(), "", port);
  const nvrecord::Record& newest = choice.newest;
  if (!choice.hasRecord || !nvrecord::UpdateCutShort(newest)) {
    err << "vkm310-nv: no update on COM" << port << " that failed after its backup";
    if (choice.hasRecord)
      err << " (the last backup there: " << tools::TimeText(newest.time) << ", "
          << nvrecord::OutcomeText(newest) << ")";
    err << "; " << kAsk << "\n";
    return false;
  }
  if (choice.file.empty()) {
    err << "vkm310-nv: the backup of the update that failed on COM" << port << " ("
        << tools::TimeText(newest.time) << ") is gone or damaged; " << kAsk << "\n";
    return false;
  }
  chosen = Inspect(choice.file);
  out << "The update on COM" << port << " of " << tools::TimeText(newest.time) << " (firmware "
      << (newest.version.empty() ? "unknown" : newest.version) << ") "
      << nvrecord::OutcomeText(newest) << ": taking its backup\n";
  return true;
}

}  // namespace

BackupFile Inspect(const std::string& path) {
  BackupFile backup;
  backup.path = path;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) backup.modified = info.st_mtime;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    backup.badLine = 1;
    return backup;
  }
  std::vector<std::string> lines;
  backup.sound = nvfile::ReadChecked(file, lines, &backup.badLine);
  std::string content;
  if (nvrecord::ReadAll(fileno(file), content)) backup.checksum = nvrecord::Checksum(content);
  std::fclose(file);
  backup.items = static_cast<int>(lines.size());
  for (const std::string& line : lines) backup.placeholders += line == nvfile::kPlaceholder;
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
    err << "vkm310-nv: no NV backup in " << platform::StateFolder() << "\n";
    return kFailed;
  }
  const std::vector<nvrecord::Record> records = nvrecord::All(CurrentPath());
  for (const BackupFile& b : all) {
    out << tools::TimeText(b.modified) << "  ";
    if (b.sound) {
      out << b.items << " items, " << b.placeholders << " not read  ok       ";
    } else {
      out << "damaged: line " << b.badLine << "                 ";
    }
    out << "  " << b.path << "\n";
    // Where it came from: every record of the same items, newest first.
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
      if (r->checksum != b.checksum) continue;
      out << "    backed up " << tools::TimeText(r->time) << " by " << r->program << " on COM"
          << r->port << ", firmware " << (r->version.empty() ? "unknown" : r->version) << ": "
          << nvrecord::OutcomeText(*r) << "\n";
    }
  }
  return kDone;
}

int Backup(int port, std::ostream& out, std::ostream& err) {
  tools::ProgressLines progress(out);
  CModemLink link;
  link.m_strProgram = "vkm310-nv";
  if (!Connect(link, port, out, err) || !Unlock(link, out, err)) return kFailed;
  out << "NV Backup Processing ...\n" << std::flush;
  const bool saved = link.BackupNv();
  // A backup on its own is done once it is written.
  if (saved) link.EndOwnBackup(nvrecord::kDone);
  // The modem is reset and waited for whatever happened, so that it is left as it was found.
  const bool reset = ResetAndWait(link, out);
  if (!saved) {
    err << "vkm310-nv: the NV backup failed; the earlier backup is untouched\n";
    return kFailed;
  }
  out << "Backup written: " << CurrentPath() << "\n";
  if (!reset) {
    err << "vkm310-nv: the modem did not take the reset request\n";
    return kFailed;
  }
  return kDone;
}

int Restore(const std::string& file, int port, bool yes, std::istream& in, std::ostream& out,
            std::ostream& err) {
  // The file is checked whole before anything is sent.
  BackupFile chosen;
  if (file.empty()) {
    if (!ChooseForPort(port, chosen, out, err)) return kFailed;
  } else {
    chosen = Inspect(file);
    if (!chosen.sound) {
      err << "vkm310-nv: backup file damaged: line " << chosen.badLine << "\n";
      return kFailed;
    }
  }
  out << "Restore " << chosen.path << "\n  written " << tools::TimeText(chosen.modified) << ", "
      << chosen.items << " items, " << chosen.placeholders << " not read\n";
  if (!yes) {
    if (!tools::Confirmed("Write these NV items into the modem?", in, out)) {
      err << "vkm310-nv: not restored\n";
      return kFailed;
    }
  }
  if (!tools::OnAcLine("vkm310-nv", err)) return kFailed;

  tools::ProgressLines progress(out);
  CModemLink link;
  // Held from here: exactly the items checked and shown are written.
  if (!link.HoldBackup(chosen.path, chosen.checksum)) {
    err << "vkm310-nv: " << chosen.path << " changed since it was checked\n";
    return kFailed;
  }
  if (!Connect(link, port, out, err) || !Unlock(link, out, err)) return kFailed;
  out << "NV Restoring ...\n" << std::flush;
  if (!link.RestoreNv()) {
    err << "vkm310-nv: the NV restore failed\n";
    return kFailed;
  }
  WaitForTheModem(link, out);
  out << "Restored from " << chosen.path << "\n";
  return kDone;
}

}  // namespace nvtool
