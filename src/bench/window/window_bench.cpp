#include "bench/window/window_bench.h"

#include <QApplication>
#include <cstdlib>

#include "bench/window/bench_thread.h"
#include "bench/window/bench_window.h"
#include "bench/window/disclaimer_box.h"
#include "platform/data_files.h"
#include "platform/linux/monotonic_time.h"

namespace bench::window {

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int RunInWindow(const BenchOptions& options, bool accepted, int argc, char** argv) {
  // Before Qt starts its threads: the stop signals and SIGCHLD are the bench's alone. A Ctrl-C
  // while the disclaimer shows waits for the bench, which then ends at once.
  HoldBenchSignals();
  QApplication app(argc, argv);
  if (!accepted && !AskDisclaimer()) return 2;

  BenchThread bench(options);
  BenchWindow::Hooks hooks;
  hooks.askStop = [&bench] { bench.AskStop(); };
  hooks.now = [] { return static_cast<Ms>(platform::linux_backend::MonotonicNs() / 1'000'000); };
  hooks.storeBackupPath = platform::StateFilePath("vkm_bkup.tmp");
  BenchWindow window(std::move(hooks));
  if (!bench.Start(window)) return 1;
  window.show();
  // The window closes once the bench has ended. Should Qt's loop end otherwise (the session
  // ends), the bench is asked to stop and waited for here, while the window still exists.
  app.exec();
  return bench.Finish();
}

}  // namespace bench::window
