// vkm310-loader: the Linux machine behind the OS services, and in front of the dialogs the Qt
// window where a display is available, the terminal otherwise.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/loader_app.h"
#include "app/recover/json_report.h"
#include "app/recover/recover_tool.h"
#include "app/result_log.h"
#include "app/signal_lines.h"
#if VKM310_WINDOW
#include "platform/framework/qt/qt_backend.h"
#endif
#include "platform/framework/json/json_backend.h"
#include "platform/framework/stop_signal_routing.h"
#include "platform/framework/terminal/terminal_backend.h"
#include "platform/framework/win_app.h"
#include "platform/framework/window_backend.h"
#include "platform/linux/broken_pipe.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/state_folder_check.h"
#include "update/resource.h"

namespace {

#if VKM310_WINDOW
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // A closed output (`| tee log` ended by Ctrl-C) loses the lines, never the update.
  platform::linux_backend::IgnoreBrokenPipes();
  app::Options options;
  const int status = app::ParseCommandLine(argc, argv, std::cout, std::cerr, options);
  if (!options.run) return status;
  // Its NV backups go nowhere but into a folder of the user's own.
  if (!platform::linux_backend::CheckStateFolder("vkm310-loader", std::cerr)) return 1;
  theApp.SetProbePort(options.port);

  // The keep-awake thread uses the machine until the process ends, so it is never destroyed.
  auto* machine = new platform::linux_backend::LinuxBackend();
  platform::Install(machine);
  // Held back while an update runs; a failed update then ends as the signal would have.
  machine->CatchStopSignals();

  if (options.recover) {
    // In the terminal, whatever display there is: it asks and prints as vkm310-nv does; with
    // --json its standard output carries JSON lines alone.
    static std::optional<recovery::JsonReport> json;
    if (options.json) json.emplace(std::cout);
    static tools::SignalLines lines(
        json ? tools::SignalLines::Sink([](const std::string& text) { json->Note(text); })
             : nullptr);
    machine->SetStopSignalFrontEnd(&lines);
    // Its reason of a failure comes at its end: on the error output, and in the system log.
    std::ostringstream reason;
    const int recovered = recovery::Recover({options.port, options.yes, options.backup,
                                             options.unverifiedModem, json ? &*json : nullptr},
                                            std::cin, json ? json->Lines() : std::cout, reason);
    std::cerr << reason.str() << std::flush;
    tools::LogResult("vkm310-loader --recover", recovered, reason.str());
    machine->SetStopSignalFrontEnd(nullptr);
    if (json) json->Result(machine->ShellStatus(recovered), reason.str());
    return machine->ExitStatus(recovered);
  }

  // Beeps go to the front-end: the window's beep, the terminal's bell, none for a program.
  machine->SetBeepSink(framework::BeepOnWindow);
  // --yes answers the disclaimer and starts the download by itself: its keys come first, taken
  // as a script's are, once the dialog waits for its user.
  std::vector<std::string> answers;
  if (options.yes) answers = {"a", "d"};
  if (options.json) {
    // A program's front-end: the dialogs' events on standard output, its keys on standard input.
    framework::json::JsonBackend program(STDIN_FILENO, STDOUT_FILENO,
                                         {{IDD_WARN, "disclaimer"}, {IDD_LOADER_DIALOG, "main"}},
                                         answers);
    framework::ScopedStopSignalRouting routed(*machine, program);
    const int result = framework::Run(program);
    program.Result(machine->ShellStatus(result));
    return machine->ExitStatus(result);
  }

#if VKM310_WINDOW
  // A script's --yes is served in the terminal, display or not.
  if (DisplayAvailable() && !options.yes) {
    framework::qt::QtBackend window(argc, argv);
    framework::ScopedStopSignalRouting routed(*machine, window);
    return machine->ExitStatus(framework::Run(window));
  }
#endif
  // Built without the window (VKM310_WINDOW off), the terminal serves with a display too.
  framework::terminal::TerminalBackend terminal(STDIN_FILENO, STDOUT_FILENO,
                                                framework::terminal::WriteLostTerminalLog, answers);
  framework::ScopedStopSignalRouting routed(*machine, terminal);
  return machine->ExitStatus(framework::Run(terminal));
}
