// A whole update in real time: vkm310-loader's terminal front-end against vkm310-modem-sim on a
// pseudo-terminal, paced at the line rate (about ten minutes).
// update-realtime-floor-ratio: its wall time over the floor of the same update, the virtual time
// it takes on the in-process modem (every pause, and the awaited AT exchanges at the line rate;
// see update_virtual.cpp) (goal: at most 1.02).
// update-realtime-cpu-ratio: the loader's processor time over its wall time (goal: at most 0.02).
// loader-peak-rss-mb: the loader's peak resident memory over the update (goal: at most 40).
#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <string>

#include "figure_clock.h"
#include "figure_registry.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace bench {
// The virtual time of the same update on the in-process modem, in µs (update_virtual.cpp).
double UpdateVirtualMicroseconds();
}  // namespace bench

namespace {

using figures::CpuSeconds;
using figures::Now;

struct Run {
  bool ok = false;
  double wallSeconds = NAN;
  double cpuSeconds = NAN;
  double peakRssMb = NAN;
};

const Run& Update() {
  static Run run;
  static bool done = false;
  if (done) return run;
  done = true;
  const ProgramFolders folders;
  if (!folders.Made()) return run;
  {
    VirtualModemProcess sim({.comdir = folders.Com(), .port = 1});
    if (!sim.WaitUntilReady()) return run;
    ChildProcess loader({VKM_LOADER_PROGRAM}, folders.Env());
    if (!loader.WaitFor("Accept", 5000)) return run;
    loader.Write("a\n");
    if (!loader.WaitFor("Ready to DOWNLOAD ...", 20000)) return run;
    const double start = Now();
    loader.Write("d\n");
    const int status = loader.Wait(30 * 60 * 1000);
    run.wallSeconds = Now() - start;
    const rusage& usage = loader.Usage();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = status == 0;
    sim.Stop();
  }
  return run;
}

double FloorRatio() {
  const double floorUs = bench::UpdateVirtualMicroseconds();
  if (!Update().ok || std::isnan(floorUs) || floorUs <= 0) return NAN;
  return Update().wallSeconds / (floorUs / 1e6);
}

double CpuRatio() {
  return Update().ok ? Update().cpuSeconds / Update().wallSeconds : NAN;
}

double PeakRssMb() {
  return Update().ok ? Update().peakRssMb : NAN;
}

const bool kFloor = bench::RegisterFigure("update-realtime-floor-ratio", &FloorRatio);
const bool kCpu = bench::RegisterFigure("update-realtime-cpu-ratio", &CpuRatio);
const bool kRss = bench::RegisterFigure("loader-peak-rss-mb", &PeakRssMb);

}  // namespace
