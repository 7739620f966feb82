#include "app/recover/recover_tool.h"

#include "app/nv/nv_tool.h"
#include "app/tool_support.h"
#include "data/firmware_image.h"
#include "link/modem_link.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "platform/data_files.h"
#include "platform/services.h"
#include "platform/update_guard.h"
#include "update/modem_probes.h"

namespace recovery {
namespace {

constexpr char kProgram[] = "vkm310-loader";

enum class Found { kNothing, kDm, kDownloader };

// Looks on each port for a modem that does not run its firmware: in its DM mode, or in its
// boot downloader. A port where the modem answers AT commands is noted and passed by: that
// modem needs the update, not a recovery. Block writes go only to the port found here.
Found Search(CModemLink& link, int port, int& atPort) {
  const int first = port == 0 ? 1 : port;
  const int last = port == 0 ? 9 : port;
  for (int p = first; p <= last; ++p) {
    if (link.ProbePort(p)) {
      if (atPort == 0) atPort = p;
      link.ClosePort();
      continue;
    }
    if (update::ProbeDm(link, p)) return Found::kDm;
    if (update::ProbeDownloader(link, p)) return Found::kDownloader;
  }
  return Found::kNothing;
}

// The NV backup to restore, held by `link` from now on (another loader's backup may take the
// name while the flash is written): the one named, or that of the update that failed on
// `port`. Empty, with the reason on `why`, when there is none to trust.
std::string ChooseBackup(CModemLink& link, const Options& options, int port, std::ostream& out,
                         std::string& why) {
  if (!options.backup.empty()) {
    const nvtool::BackupFile named = nvtool::Inspect(options.backup);
    if (!named.sound) {
      why = "the backup " + options.backup + " is damaged: line " + std::to_string(named.badLine);
      return "";
    }
    if (!link.HoldBackup(options.backup, named.checksum)) {
      why = "the backup " + options.backup + " cannot be read";
      return "";
    }
    out << "NV items from " << options.backup << "\n";
    return options.backup;
  }
  const std::string current = platform::StateFilePath(nvfile::kFileName);
  const nvrecord::Choice choice = nvrecord::ChooseForModem(current, "", port);
  if (!choice.hasRecord || !nvrecord::UpdateCutShort(choice.newest)) {
    why = "no update on COM" + std::to_string(port) + " failed after its backup";
    return "";
  }
  if (choice.file.empty() || !link.HoldBackup(choice.file, choice.newest.checksum)) {
    why = "the backup of the update that failed on COM" + std::to_string(port) +
          " is gone or damaged";
    return "";
  }
  out << "NV items from " << choice.file << "\n  the update on COM" << port << " of "
      << tools::TimeText(choice.newest.time) << " (firmware "
      << (choice.newest.version.empty() ? "unknown" : choice.newest.version) << ") "
      << nvrecord::OutcomeText(choice.newest) << "\n";
  return choice.file;
}

// The version the modem reports once restarted, without its "From: " label.
std::string ReportedVersion(CModemLink& link) {
  char version[24] = "";
  link.InitModem(version, sizeof version);
  return CModemLink::VersionOf(version);
}

}  // namespace

int Recover(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  // A flash on battery power that dies half-way leaves the modem where it is now.
  if (!tools::OnAcLine(kProgram, err)) return kFailed;
  tools::ProgressLines progress(out);
  CModemLink link;

  out << "Searching MODEM ...\n" << std::flush;
  int atPort = 0;
  const Found found = Search(link, options.port, atPort);
  if (found == Found::kNothing) {
    if (atPort != 0) {
      err << kProgram << ": the modem on COM" << atPort
          << " runs its firmware: use the update (vkm310-loader --port " << atPort << ")\n";
    } else if (options.port != 0) {
      err << kProgram << ": no modem in its boot downloader or DM mode on COM" << options.port
          << "\n";
    } else {
      err << kProgram << ": no modem in its boot downloader or DM mode on COM1..COM9\n";
    }
    return kFailed;
  }
  const int port = link.m_nPortNumber;
  out << "Modem found on COM" << port
      << (found == Found::kDm ? ", in its DM mode\n" : ", in its boot downloader\n");

  std::string why;
  const std::string backup = ChooseBackup(link, options, port, out, why);
  if (backup.empty())
    out << "The NV items will not be restored: " << why
        << " (name a backup with --backup FILE; vkm310-nv list shows them)\n";
  if (!options.yes && !tools::Confirmed(std::string("Write firmware ") + kFirmwareVersion +
                                            " into the modem on COM" + std::to_string(port) + "?",
                                        in, out)) {
    err << kProgram << ": not recovered\n";
    return kFailed;
  }

  // From the first block to the last status text nothing but a killed process ends the program,
  // and the machine does not idle into sleep (the lock lasts as long as the program).
  const platform::UpdateGuard guard;
  SystemIdleTimerReset();
  if (found == Found::kDownloader) {
    // The probe's closing request restarted the downloader: it listens again once booted.
    out << "Wait Modem Reset ...\n" << std::flush;
    update::WaitForBoot();
  }
  out << "Downloading ...\n" << std::flush;
  const bool written =
      found == Found::kDm ? link.DownloadImage() : link.WriteFlash(kFirmwareImage, kFirmwareSize);
  if (!written) {
    err << kProgram << ": Error! Download: the modem waits in its boot downloader; try " << kProgram
        << " --recover again\n";
    return kFailed;
  }
  out << "Wait Modem Reset ...\n" << std::flush;
  update::WaitForRestart(link);
  const std::string version = ReportedVersion(link);
  if (version != kFirmwareVersion) {
    err << kProgram << ": after the flash the modem reports firmware \"" << version << "\", not "
        << kFirmwareVersion << "\n";
    return kFailed;
  }
  out << "The modem runs firmware " << version << "\n";

  if (backup.empty()) {
    err << kProgram << ": the firmware is back, the NV items are not: " << why << "\n";
    return kFailed;
  }
  out << "NV Restoring ...\n" << std::flush;
  if (!link.SetLinkMode(0) || !link.GoOffline() || !link.RestoreNv()) {
    err << kProgram << ": Error! NV Restore: the firmware is back, the NV items are not; "
        << "vkm310-nv restore " << backup << " --port " << port << " tries again\n";
    return kFailed;
  }
  out << "Wait Modem Reset ...\n" << std::flush;
  update::WaitForRestart(link);
  out << "Recovered: the modem on COM" << port << " runs firmware " << kFirmwareVersion
      << " with the NV items of " << backup << "\n";
  return kRecovered;
}

}  // namespace recovery
