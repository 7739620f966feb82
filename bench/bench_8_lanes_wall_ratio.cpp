// bench-8-lanes-wall-ratio: the wall time of vkm310-bench --once --yes updating eight virtual
// modems in real time, over the same for one modem alone (bench_lanes_run.h): the lanes must not
// slow each other down (goal: at most 1.05). About twenty minutes, both runs.
#include <cmath>

#include "bench_lanes_run.h"
#include "figure_registry.h"

namespace {

double WallRatio() {
  const bench::BenchLanesRun& one = bench::BenchOfOneModem();
  const bench::BenchLanesRun& eight = bench::BenchOfEightModems();
  if (!one.ok || !eight.ok || one.wallSeconds <= 0) return NAN;
  return eight.wallSeconds / one.wallSeconds;
}

const bool kRegistered = bench::RegisterFigure("bench-8-lanes-wall-ratio", &WallRatio);

}  // namespace
