// vkm310-bench in its window: chosen where a display is available (DISPLAY or WAYLAND_DISPLAY
// set), as for the loader; the terminal table otherwise.
#pragma once

#include "bench/bench_run.h"

namespace bench::window {

bool DisplayAvailable();

// The disclaimer (unless `accepted`: --yes), then the window with the bench on a thread of its
// own, until the bench has ended. Exit status: RunBench's, or 2 when the disclaimer is refused.
int RunInWindow(const BenchOptions& options, bool accepted, int argc, char** argv);

}  // namespace bench::window
