// bench-8-lanes-cpu-ratio: the processor time of vkm310-bench and its eight loaders while it
// updates eight virtual modems in real time (the bench's rusage as its parent reaps it, which
// holds the loaders it reaped), over the run's wall time: the share of one core the whole bench
// takes, not of the machine (goal: at most 0.02). The virtual modems are not counted.
#include <cmath>

#include "bench_lanes_run.h"
#include "figure_registry.h"

namespace {

double CpuRatio() {
  const bench::BenchLanesRun& eight = bench::BenchOfEightModems();
  if (!eight.ok || eight.wallSeconds <= 0) return NAN;
  return eight.cpuSeconds / eight.wallSeconds;
}

const bool kRegistered = bench::RegisterFigure("bench-8-lanes-cpu-ratio", &CpuRatio);

}  // namespace
