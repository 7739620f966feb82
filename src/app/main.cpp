// vkm310-loader: the Linux machine behind the OS services, the window in front of the dialogs.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/command_line.h"

#include "platform/framework/qt/qt_backend.h"
#include "platform/framework/win_app.h"
#include "platform/linux/linux_backend.h"

int main(int argc, char** argv) {
  bool run = false;
  const int status = app::ParseCommandLine(argc, argv, std::cout, std::cerr, run);
  if (!run) return status;

  // The keep-awake thread uses the machine until the process ends, so it is never destroyed.
  auto* machine = new platform::linux_backend::LinuxBackend();
  platform::Install(machine);

  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool offscreen = std::getenv("QT_QPA_PLATFORM") != nullptr;
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0') &&
      !offscreen) {
    std::fprintf(stderr, "vkm310-loader: no display (DISPLAY or WAYLAND_DISPLAY is not set)\n");
    return 1;
  }
  framework::qt::QtBackend window(argc, argv);
  window.RouteBeeps(*machine);
  return framework::Run(window);
}
