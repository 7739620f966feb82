// vkm310-nv: list, back up and restore the modem's NV items on their own.
#include <CLI/CLI.hpp>
#include <iostream>
#include <sstream>
#include <string>

#include "app/nv/nv_tool.h"
#include "app/port_option.h"
#include "app/result_log.h"
#include "app/signal_lines.h"
#include "platform/linux/broken_pipe.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/state_folder_check.h"

int main(int argc, char** argv) {
  // A closed output loses the lines, never a restore half-written into the modem.
  platform::linux_backend::IgnoreBrokenPipes();
  constexpr int kUsageError = 2;
  CLI::App cli(
      "Lists, backs up and restores the NV items (calibration and subscription data) of a "
      "VKM-310 modem, with the loader's own modem operations and NV backup files "
      "($XDG_STATE_HOME/vkm310-loader/). Exit status: 0 done, 1 failed, 2 usage.",
      "vkm310-nv");
  cli.require_subcommand(1);
  int port = 0;
  bool yes = false;
  std::string file;
  // One --port for the commands that reach the modem, given after the command's name.
  cli.add_option("--port", port, "Use COMN (1 to 99) instead of searching COM1..COM9")
      ->check(app::PortNumber());
  auto* list = cli.add_subcommand("list",
                                  "Every backup, newest first, whether it is sound, and "
                                  "where it came from");
  auto* backup = cli.add_subcommand(
      "backup", "Back the modem's NV items up (no flash), then reset the modem and wait for it");
  backup->fallthrough();
  auto* restore = cli.add_subcommand(
      "restore", "Write a backup back into the modem, then reset the modem and wait for it");
  restore->fallthrough();
  restore->add_option("file", file,
                      "The backup file (default, with --port N: the backup of the update that "
                      "failed on COMN after its backup)");
  restore->add_flag("-y,--yes", yes, "Do not ask for confirmation");
  bool unverified = false;
  restore->add_flag("--unverified-modem", unverified,
                    "Write also where the modem's or the backup's serial number is unknown, "
                    "without asking (--yes does not answer that question)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);  // the help of the command asked about, and 0
  } catch (const CLI::ParseError& e) {
    cli.exit(e, std::cout, std::cerr);  // what was wrong, and where the help is
    return kUsageError;
  }
  // The backups are read from and written into a folder of the user's own, or not at all.
  constexpr int kFailed = 1;
  if (!platform::linux_backend::CheckStateFolder("vkm310-nv", std::cerr)) return kFailed;

  // The machine lives until the process ends.
  auto* machine = new platform::linux_backend::LinuxBackend();
  platform::Install(machine);
  // Held back while the tool writes to the modem; a failed write then ends as the signal would.
  machine->CatchStopSignals();
  static tools::SignalLines lines;
  machine->SetStopSignalFrontEnd(&lines);
  int status = nvtool::kDone;
  if (list->parsed()) {
    status = nvtool::List(std::cout, std::cerr);
  } else {
    // The reason of a failure comes at the end: on the error output, and in the system log.
    std::ostringstream reason;
    if (backup->parsed()) {
      status = nvtool::Backup(port, std::cout, reason);
      tools::LogResult("vkm310-nv backup", status, reason.str());
    } else {
      status = nvtool::Restore({file, port, yes, unverified}, std::cin, std::cout, reason);
      tools::LogResult("vkm310-nv restore", status, reason.str());
    }
    std::cerr << reason.str() << std::flush;
  }
  machine->SetStopSignalFrontEnd(nullptr);
  return machine->ExitStatus(status);
}
