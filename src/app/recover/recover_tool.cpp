#include "app/recover/recover_tool.h"

#include <memory>
#include <string>
#include <vector>

#include "app/nv/nv_tool.h"
#include "app/recover/json_report.h"
#include "app/same_modem.h"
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
constexpr char kRepairName[] = "vkm310-loader --recover";

enum class Found { kNothing, kDm, kDownloader };

struct Candidate {
  int port = 0;
  Found found = Found::kNothing;
};

const char* Where(Found found) {
  return found == Found::kDm ? "in its DM mode" : "in its boot downloader";
}

// The mode a modem answered in, as a found event names it.
constexpr char kModeAt[] = "at";
const char* ModeOf(Found found) {
  return found == Found::kDm ? "dm" : "downloader";
}

// A found event for --json: the modem on COM`port`, the mode it answered in (null: nothing
// answered) and its serial number (null: not known, before the modem runs its firmware).
void Announce(const Options& options, int port, const char* mode, const std::string& serial) {
  if (options.json == nullptr) return;
  using Value = framework::Announcement::Value;
  options.json->Event({"found",
                       {{"port", static_cast<long long>(port)},
                        {"mode", mode != nullptr ? Value(std::string(mode)) : Value()},
                        {"serial", serial.empty() ? Value() : Value(serial)}}});
}

// The progress bar's moves: as lines among the others, or as progress events for --json.
std::unique_ptr<ProgressView> ShowProgress(const Options& options, std::ostream& out) {
  if (options.json != nullptr) return std::make_unique<ProgressEvents>(*options.json);
  return std::make_unique<tools::ProgressLines>(out);
}

// Looks on each port for a modem that does not run its firmware: in its DM mode, or in its
// boot downloader. A port where the modem answers AT commands is noted and passed by: that
// modem needs the update, not a recovery. Every port is asked, so that two modems that need a
// recovery are both seen; each port is closed again.
std::vector<Candidate> Search(CModemLink& link, int port, int& atPort) {
  const int first = port == 0 ? 1 : port;
  const int last = port == 0 ? 9 : port;
  std::vector<Candidate> found;
  for (int p = first; p <= last; ++p) {
    if (link.ProbePort(p)) {
      if (atPort == 0) atPort = p;
    } else if (update::ProbeDm(link, p)) {
      found.push_back({p, Found::kDm});
    } else if (update::ProbeDownloader(link, p)) {
      found.push_back({p, Found::kDownloader});
    }
    link.ClosePort();
  }
  return found;
}

// One candidate: the only one, or the one the technician names. Block writes go only to the
// port chosen here; with --yes nobody is asked, so two candidates are refused.
bool ChooseCandidate(const std::vector<Candidate>& found, bool yes, std::istream& in,
                     std::ostream& out, std::ostream& err, Candidate& chosen) {
  if (found.size() == 1) {
    chosen = found.front();
    return true;
  }
  std::string ports;
  for (const Candidate& c : found)
    ports += (ports.empty() ? "" : ", ") + std::string("COM") + std::to_string(c.port) + " (" +
             Where(c.found) + ")";
  if (yes) {
    err << kProgram << ": more than one modem needs a recovery: " << ports
        << "; name one with --port N\n";
    return false;
  }
  out << "More than one modem needs a recovery: " << ports
      << "\nWhich port (the number N of COMN)? " << std::flush;
  std::string answer;
  std::getline(in, answer);
  for (const Candidate& c : found) {
    if (answer == std::to_string(c.port)) {
      chosen = c;
      return true;
    }
  }
  err << kProgram << ": no port chosen; not recovered\n";
  return false;
}

// The NV backup a recovery restores: the one named with --backup, or that of the modem's update
// that failed after its backup, chosen by the modem's serial once it is known, by the port
// before. `path` empty, with the reason on `why`, when there is none to trust.
struct Pick : nvtool::ChosenBackup {
  std::string why;
};

Pick PickBackup(const Options& options, const std::string& serial, int port) {
  Pick pick;
  if (options.backup.empty()) {
    nvtool::ChooseByRecord(serial, port, pick, pick.why);
    return pick;
  }
  const nvtool::BackupFile named = nvtool::Inspect(options.backup);
  if (!named.unreadable.empty()) {
    pick.why = "the backup " + options.backup + " cannot be read: " + named.unreadable;
  } else if (!named.sound) {
    pick.why =
        "the backup " + options.backup + " is damaged: line " + std::to_string(named.badLine);
  } else {
    pick.path = options.backup;
    pick.checksum = named.checksum;
    pick.hasRecord = nvtool::RecordOf(named.checksum, pick.record);
  }
  return pick;
}

void ShowPick(const Pick& pick, std::ostream& out) {
  out << "NV items from " << pick.path << "\n";
  if (pick.hasRecord) nvtool::ShowRecord(pick.record, out);
}

// The version the modem reports once restarted, without its "From: " label.
std::string ReportedVersion(CModemLink& link) {
  char version[24] = "";
  link.InitModem(version, sizeof version);
  return CModemLink::VersionOf(version);
}

// Writes the carried image into the modem found on the chosen port, by the road its answers
// show. A modem found in its downloader was restarted by the probe: once that restart is over it
// is asked again, since its boot code may have started its downloader or whatever the flash
// holds, a half-written image included. False with what the modem answered on `err`.
bool Flash(CModemLink& link, const Candidate& chosen, std::ostream& out, std::ostream& err) {
  const int port = chosen.port;
  const std::string com = "COM" + std::to_string(port);
  if (chosen.found == Found::kDm) {
    if (!update::ProbeDm(link, port)) {
      err << kProgram << ": the modem on " << com << " no longer answers in its DM mode\n";
      return false;
    }
    out << "Downloading ...\n" << std::flush;
    if (link.DownloadImage()) return true;
    err << kProgram << ": Error! Download: the modem on " << com
        << " did not take the image from its DM mode; try " << kProgram << " --recover again\n";
    return false;
  }

  out << "Wait Modem Reset ...\n" << std::flush;
  update::WaitForBoot();
  switch (update::LookAfterRestart(link, port)) {
    case update::Answer::kAtCommands:
      // Its boot code started what the flash holds; the version it reports proves nothing about
      // a flash cut short (the version text is in the first block). It is flashed the update's
      // way: DM mode, then its downloader.
      out << "After its restart the modem answers AT commands: writing the image through its DM "
             "mode\n";
      if (!link.SetLinkMode(kLinkDm) || !link.GoOffline()) {
        err << kProgram << ": the modem on " << com
            << " answers AT commands but did not go into its DM mode and offline\n";
        return false;
      }
      out << "Downloading ...\n" << std::flush;
      if (link.DownloadImage()) return true;
      break;
    case update::Answer::kDm:
      out << "After its restart the modem answers in its DM mode\n";
      out << "Downloading ...\n" << std::flush;
      if (link.DownloadImage()) return true;
      break;
    case update::Answer::kNothing:
      if (!link.OpenPort((L"COM" + std::to_wstring(port) + L":").c_str()) ||
          !link.DownloaderAnswers(kFirmwareImage, kFirmwareSize)) {
        err << kProgram << ": after its restart the modem on " << com
            << " answers neither AT commands, nor DM requests, nor a block write: cut its power, "
               "then run "
            << kProgram << " --recover again\n";
        return false;
      }
      out << "Downloading ...\n" << std::flush;
      if (link.WriteFlash(kFirmwareImage, kFirmwareSize)) return true;
      break;
  }
  err << kProgram << ": Error! Download: the modem on " << com
      << " did not take the whole image (a block or the closing request went unanswered or was "
         "refused); try "
      << kProgram << " --recover again\n";
  return false;
}

}  // namespace

int Recover(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  // A flash on battery power that dies half-way leaves the modem where it is now.
  if (!tools::OnAcLine(kProgram, err)) return kFailed;
  const std::unique_ptr<ProgressView> progress = ShowProgress(options, out);
  CModemLink link;

  out << "Searching MODEM ...\n" << std::flush;
  int atPort = 0;
  const std::vector<Candidate> found = Search(link, options.port, atPort);
  for (const Candidate& c : found) Announce(options, c.port, ModeOf(c.found), "");
  if (atPort != 0) Announce(options, atPort, kModeAt, "");
  if (found.empty() && atPort == 0 && options.port != 0)
    Announce(options, options.port, nullptr, "");
  if (found.empty()) {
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
  Candidate chosen;
  if (!ChooseCandidate(found, options.yes, in, out, err, chosen)) return kFailed;
  const int port = chosen.port;
  out << "Modem found on COM" << port << ", " << Where(chosen.found) << "\n";

  // Before the flash the port's records suggest a backup; the modem's serial, which it tells only
  // once it runs its firmware again, decides after the flash.
  const Pick suggested = PickBackup(options, "", port);
  if (suggested.path.empty()) {
    out << "The NV items will not be restored: " << suggested.why
        << " (name a backup with --backup FILE; vkm310-nv list shows them)\n";
  } else {
    ShowPick(suggested, out);
    // Held from now on: another loader's backup may take the file's name meanwhile.
    link.HoldBackup(suggested.path, suggested.checksum);
  }
  if (!options.yes && !tools::Confirmed(std::string("Write firmware ") + kFirmwareVersion +
                                            " into the modem on COM" + std::to_string(port) + "?",
                                        in, out)) {
    err << kProgram << ": not recovered\n";
    return kFailed;
  }

  tools::ModemSeen modem;
  modem.port = port;
  {
    // From the first request that may write to the version check nothing but a killed process
    // ends the program, and the machine does not idle into sleep (the lock lasts as long as the
    // program).
    const platform::UpdateGuard guard;
    SystemIdleTimerReset();
    if (!Flash(link, chosen, out, err)) return kFailed;
    out << "Wait Modem Reset ...\n" << std::flush;
    update::WaitForRestart(link);
    modem.version = ReportedVersion(link);
    if (modem.version != kFirmwareVersion) {
      err << kProgram << ": after the flash the modem reports firmware \""
          << (modem.version.empty() ? "none" : modem.version) << "\", not " << kFirmwareVersion
          << "; its NV items are not written\n";
      return kFailed;
    }
    link.ReadSerial();
    modem.serial = link.m_strModemSerial;
    out << "The modem runs firmware " << modem.version << ", serial "
        << (modem.serial.empty() ? "unknown" : modem.serial) << "\n";
    Announce(options, port, kModeAt, modem.serial);
  }

  // A backup named on the command line stays the one checked and held before the flash.
  const Pick pick = modem.serial.empty() || !options.backup.empty()
                        ? suggested
                        : PickBackup(options, modem.serial, port);
  if (pick.path.empty()) {
    err << kProgram << ": the firmware is back, the NV items are not: " << pick.why << "\n";
    return kFailed;
  }
  if (pick.checksum != suggested.checksum) ShowPick(pick, out);
  if (link.m_strOwnChecksum != pick.checksum && !link.HoldBackup(pick.path, pick.checksum)) {
    err << kProgram << ": the firmware is back, the NV items are not: " << pick.path
        << " changed since it was chosen, or cannot be read\n";
    return kFailed;
  }
  if (!tools::MayWriteInto(kProgram, pick.path, pick.hasRecord ? &pick.record : nullptr, modem,
                           options.unverifiedModem, in, out, err))
    return kFailed;

  const platform::UpdateGuard guard;
  out << "NV Restoring ...\n" << std::flush;
  if (!link.SetLinkMode(kLinkDm) || !link.GoOffline() || !link.RestoreNv()) {
    err << kProgram << ": Error! NV Restore: the firmware is back, the NV items are not; "
        << "vkm310-nv restore " << pick.path << " --port " << port << " tries again\n";
    return kFailed;
  }
  out << "Wait Modem Reset ...\n" << std::flush;
  update::WaitForRestart(link);
  if (pick.hasRecord && !nvrecord::MarkRepaired(platform::StateFilePath(nvfile::kFileName),
                                                pick.record.id, kRepairName))
    err << kProgram << ": the backup's record could not be marked as repaired\n";
  out << "Recovered: the modem on COM" << port << " runs firmware " << kFirmwareVersion
      << " with the NV items of " << pick.path << "\n";
  return kRecovered;
}

}  // namespace recovery
