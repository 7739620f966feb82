/*
 * Runs vkm310-bench once over a given number of virtual modems and records its wall time,
 * processor time and peak memory for the figures. RunBench starts one modem process per COM port
 * and waits until each is ready, then starts the bench and polls it every half second, sampling
 * its VmHWM, until it ends or the time limit passes. Once the bench has ended, RunBench checks its
 * exit status and summary line, then stops every modem and checks each one's report.
 * BenchOfOneModem and BenchOfEightModems each hold their run in a function-local static, so the
 * run happens on the first call and later callers share its result.
 */
#include "bench_lanes_run.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "figure_clock.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace bench {
namespace {

using figures::CpuSeconds;
using figures::Now;

// Limit on the bench's run; when it is passed, the run is returned with ok still false.
constexpr int kRunLimitMs = 30 * 60 * 1000;
constexpr int kSampleEveryMs = 500;

void Report(const std::string& what, const std::string& output) {
  std::fprintf(stderr, "bench-lanes: %s\n%s\n", what.c_str(), output.c_str());
}

// The process's peak resident memory so far in KiB (VmHWM of /proc/<pid>/status); -1 when it
// cannot be read (the process has ended).
double PeakRssKib(pid_t pid) {
  if (pid <= 0) return -1;
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[8192];
  std::size_t got = 0;
  // Reads until end of file, an error, or the buffer is full, always keeping one byte free for the
  // terminating zero written below.
  for (ssize_t n; got < sizeof text - 1 && (n = read(fd, text + got, sizeof text - 1 - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(fd);
  text[got] = '\0';
  const char* line = std::strstr(text, "\nVmHWM:");
  if (line == nullptr) return -1;
  char* end = nullptr;
  // The 7 skips "\nVmHWM:", and strtol skips the blanks after it: "\nVmHWM:    5120 kB" gives
  // 5120.
  const long kib = std::strtol(line + 7, &end, 10);
  // When end has not moved, no digits followed, so the line is unreadable.
  return end != line + 7 && kib > 0 ? static_cast<double>(kib) : -1;
}

// The bench over `count` modems on COM1 to COM`count`. Stops at the first step that goes wrong
// (the programs are ended with their objects).
BenchLanesRun RunBench(int count) {
  BenchLanesRun run;
  std::fprintf(stderr, "bench-lanes: vkm310-bench over %d modem(s), about ten minutes\n", count);
  ProgramFolders folders;
  if (!folders.Made()) return run;
  std::vector<std::unique_ptr<VirtualModemProcess>> sims;
  for (int port = 1; port <= count; ++port) {
    sims.push_back(std::make_unique<VirtualModemProcess>(VirtualModemOptions{
        .comdir = folders.Com(), .port = port, .nvSeed = port, .expectImage = VKM_IMAGE_FILE}));
    if (!sims.back()->WaitUntilReady()) {
      Report("no modem on COM" + std::to_string(port), sims.back()->Output());
      return run;
    }
  }

  const double started = Now();
  ChildProcess bench({VKM_BENCH_PROGRAM, "--once", "--yes", "--loader=" VKM_LOADER_PROGRAM},
                     folders.Env());
  double peak = -1;
  int status = -1;
  // If the bench ends before the first check, status stays -1 and peak stays -1, so the run fails
  // below.
  while (!bench.Ended() && Now() - started < kRunLimitMs / 1000.0) {
    // The high-water mark only grows: its last reading before the end is the peak.
    peak = std::max(peak, PeakRssKib(bench.Pid()));
    status = bench.Wait(kSampleEveryMs);
  }
  run.wallSeconds = Now() - started;
  if (!bench.Ended()) {
    Report("the bench did not end in time", bench.Output());
    return run;
  }
  run.cpuSeconds = CpuSeconds(bench.Usage());
  run.peakRssKib = peak;
  // peak > 0 needs at least one reading taken while the bench was alive.
  bool ok = status == 0 && peak > 0;
  const std::string summary =
      "Summary: running 0, done " + std::to_string(count) + ", failed 0, up to date 0";
  if (!ok || bench.Output().find(summary) == std::string::npos) {
    Report("the bench ended with " + std::to_string(status) + ", not with every lane done",
           bench.Output());
    ok = false;
  }
  // Every modem is stopped and checked even after a failure, so each faulty modem's report reaches
  // stderr.
  for (auto& sim : sims) {
    const std::string modem = sim->Stop();
    if (modem.find("flash equals " VKM_IMAGE_FILE ": yes") == std::string::npos ||
        modem.find("NV items differing from the original: none") == std::string::npos) {
      Report("COM" + std::to_string(sim->Options().port) +
                 ": the modem is not as the update should leave it",
             modem);
      ok = false;
    }
  }
  run.ok = ok;
  std::fprintf(stderr,
               "bench-lanes: %d modem(s): %.1f s from the bench's start to its end, %.2f s of "
               "processor time (bench and loaders), bench's peak RSS %.0f KiB\n",
               count, run.wallSeconds, run.cpuSeconds, run.peakRssKib);
  return run;
}

}  // namespace

const BenchLanesRun& BenchOfOneModem() {
  // Initialised once; a failed run is kept as it is and is not retried.
  static const BenchLanesRun run = RunBench(1);
  return run;
}

const BenchLanesRun& BenchOfEightModems() {
  static const BenchLanesRun run = RunBench(8);
  return run;
}

}  // namespace bench
