// vkm310-loader: the Linux machine behind the OS services, and in front of the dialogs the Qt
// window where a display is available, the terminal otherwise.
#include <cstdlib>
#include <iostream>

#include "app/command_line.h"
#include "app/loader_app.h"
#include "platform/framework/qt/qt_backend.h"
#include "platform/framework/terminal/terminal_backend.h"
#include "platform/framework/win_app.h"
#include "platform/linux/linux_backend.h"

namespace {

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  const int status = app::ParseCommandLine(argc, argv, std::cout, std::cerr, options);
  if (!options.run) return status;
  theApp.SetProbePort(options.port);

  // The keep-awake thread uses the machine until the process ends, so it is never destroyed.
  auto* machine = new platform::linux_backend::LinuxBackend();
  platform::Install(machine);
  // Held back while an update runs; a failed update then ends as the signal would have.
  machine->CatchStopSignals();

  if (DisplayAvailable()) {
    framework::qt::QtBackend window(argc, argv);
    window.RouteBeeps(*machine);
    window.RouteStopSignals(*machine);
    return machine->ExitStatus(framework::Run(window));
  }
  framework::terminal::TerminalBackend terminal;
  terminal.RouteBeeps(*machine);
  terminal.RouteStopSignals(*machine);
  return machine->ExitStatus(framework::Run(terminal));
}
