/*
 * Parses the argument vector into Options with CLI11. Options is reset first, then every flag and
 * option is registered with its checks and dependencies. Help, parse errors and --version each
 * return early with run left false. Otherwise the parsed values are copied in and run is set. Only
 * 0 or 2 is returned.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include "app/port_option.h"
#include "data/firmware_image.h"
#include "update/resource.h"

namespace app {
namespace {

// The exit status for a refused argument, as stated in the help text.
constexpr int kUsageError = 2;

const char kDescription[] =
    "Updates the firmware of a VKM-310 CDMA2000 modem on a serial port: finds the modem on COM1\n"
    "to COM9 (or on COMN alone, with --port N), shows its firmware version beside the carried\n"
    "one, and on Download backs up its NV items, writes the carried image into its flash,\n"
    "restores the NV items and resets it. Several loaders may run at once, one per modem and\n"
    "port; each update restores the NV items it backed up itself.\n"
    "A window where a display is available (DISPLAY or WAYLAND_DISPLAY), the terminal otherwise;\n"
    "with --json, JSON lines for a program (schema 1: man vkm310-loader, JSON EVENTS).\n"
    "\n"
    "Environment: VKM310_COMDIR (a folder of COMn links to serial devices), XDG_STATE_HOME (where\n"
    "the NV backup is kept: $XDG_STATE_HOME/vkm310-loader/vkm_bkup.tmp).\n"
    "Exit status: 0 updated, 1 no update (no modem, a failed update, closed), 2 disclaimer\n"
    "refused or a bad argument. With --recover: 0 recovered, 1 failed, 2 a bad argument.";

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     Options& options) {
  // Resetting first means every early return leaves run false, so the program ends with the
  // returned status.
  options = Options{};
  CLI::App cli(kDescription, "vkm310-loader");
  cli.set_help_flag("-h,--help", "Print this help and exit");
  bool version = false;
  cli.add_flag("--version", version, "Print the program's and the carried firmware's versions");
  int port = 0;
  // A port that fails the check is reported as a ParseError, giving status 2.
  cli.add_option("--port", port, "Search the modem on COMN only (1 to 99), not on COM1 to COM9")
      ->check(PortNumber());
  bool json = false;
  cli.add_flag("--json", json,
               "For a program: one JSON object per line on the standard output (schema 1), the "
               "keys a, c, d, o one per line on the standard input; no window, no panel");
  bool recover = false;
  // The flag is kept so that --backup and --unverified-modem can require it through needs();
  // either one without --recover fails the parse.
  auto* recoverFlag = cli.add_flag(
      "--recover", recover,
      "Bring back a modem that a cut-short flash left in its boot downloader (or a failed update "
      "in its DM mode): write the carried image, then its own NV items; in the terminal");
  bool yes = false;
  cli.add_flag("-y,--yes", yes,
               "Ask nothing: the dialog takes Accept and Download by itself (a and d); with "
               "--recover, no question before the flash");
  std::string backup;
  cli.add_option("--backup", backup,
                 "With --recover: the NV backup FILE to restore (default: the backup of the "
                 "update that failed on the modem's port)")
      ->needs(recoverFlag)
      ->check(CLI::ExistingFile);
  bool unverified = false;
  cli.add_flag("--unverified-modem", unverified,
               "With --recover: restore the NV items also where the modem's or the backup's "
               "serial number is unknown, without asking (--yes does not answer that question)")
      ->needs(recoverFlag);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << cli.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "vkm310-loader: " << e.what() << "\n"
        << "usage: vkm310-loader [--port N] [--json] [--yes] [--help] [--version]\n"
        << "       vkm310-loader --recover [--port N] [--json] [--yes] [--backup FILE] "
           "[--unverified-modem]\n";
    return kUsageError;
  }
  // --version is checked after a successful parse and ends the program whatever else was given.
  if (version) {
    out << "vkm310-loader " << kProgramVersion << "\n"
        << "carried firmware " << kFirmwareVersion << "\n";
    return 0;
  }
  options.run = true;
  options.port = port;
  options.json = json;
  options.recover = recover;
  options.yes = yes;
  options.backup = backup;
  options.unverifiedModem = unverified;
  return 0;
}

}  // namespace app
