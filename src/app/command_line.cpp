#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include "data/firmware_image.h"
#include "update/resource.h"

namespace app {
namespace {

constexpr int kUsageError = 2;

const char kDescription[] =
    "Updates the firmware of a VKM-310 CDMA2000 modem on a serial port: finds the modem on COM1\n"
    "to COM9, shows its firmware version beside the carried one, and on Download backs up its NV\n"
    "items, writes the carried image into its flash, restores the NV items and resets it.\n"
    "A window where a display is available (DISPLAY or WAYLAND_DISPLAY), the terminal otherwise.\n"
    "\n"
    "Environment: VKM310_COMDIR (a folder of COMn links to serial devices), XDG_STATE_HOME (where\n"
    "the NV backup is kept: $XDG_STATE_HOME/vkm310-loader/vkm_bkup.tmp).\n"
    "Exit status: 0 updated, 1 no update (no modem, a failed update, closed), 2 disclaimer\n"
    "refused or a bad argument.";

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool& run) {
  run = false;
  CLI::App cli(kDescription, "vkm310-loader");
  cli.set_help_flag("-h,--help", "Print this help and exit");
  bool version = false;
  cli.add_flag("--version", version, "Print the program's and the carried firmware's versions");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << cli.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "vkm310-loader: " << e.what() << "\n"
        << "usage: vkm310-loader [--help] [--version]\n";
    return kUsageError;
  }
  if (version) {
    out << "vkm310-loader " << kProgramVersion << "\n"
        << "carried firmware " << kFirmwareVersion << "\n";
    return 0;
  }
  run = true;
  return 0;
}

}  // namespace app
