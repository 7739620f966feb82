// bench-peak-rss-kib: the peak resident memory of the vkm310-bench process itself (not its
// loaders) while it updates eight virtual modems in real time, in KiB.
#include <cmath>

#include "bench_lanes_run.h"
#include "figure_registry.h"

namespace {

double PeakRssKib() {
  const bench::BenchLanesRun& eight = bench::BenchOfEightModems();
  return eight.ok ? eight.peakRssKib : NAN;
}

const bool kRegistered = bench::RegisterFigure("bench-peak-rss-kib", &PeakRssKib);

}  // namespace
