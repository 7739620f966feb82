// Several whole updates in real time at once, as a workshop runs them: a vkm310-modem-sim on each
// of COM1 to COMN of one COM folder, each with NV items of its own (--nv-seed), and a
// vkm310-loader in the terminal front-end for each, given --port n, all with one state folder.
// One update alone is run the same way first (about ten minutes, then ten more for the four).
// parallel-updates-4-wall-ratio: the wall time of four updates at once, from the Download
// presses to the last loader's end, over the same of one alone (goal: at most 1.05).
// parallel-updates-4-cpu-ratio: the processor time of all the loaders and virtual modems of the
// four over their wall time, from the first start to the last end, times the machine's cores
// (goal: at most 0.02).
// A run counts only when every loader ended with "Download OK!!!" and every modem holds the
// image and its own NV items again; otherwise the figure is NaN and the reason goes to stderr.
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "figure_clock.h"
#include "figure_registry.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

using figures::CpuSeconds;
using figures::Now;

struct Batch {
  bool ok = false;
  double updateSeconds = NAN;   // first Download press to the last loader's end
  double processSeconds = NAN;  // first process started to the last one ended
  double cpuSeconds = NAN;      // of every loader and virtual modem
};

void Report(const std::string& what, const std::string& output) {
  std::fprintf(stderr, "parallel-updates: %s\n%s\n", what.c_str(), output.c_str());
}

// `count` updates at once on COM1 to COM`count`. Stops at the first step that goes wrong (the
// programs are ended with their objects).
Batch RunBatch(int count) {
  Batch batch;
  std::fprintf(stderr, "parallel-updates: %d update(s) at once, about ten minutes\n", count);
  ProgramFolders folders;
  if (!folders.Made()) return batch;
  const double started = Now();
  std::vector<std::unique_ptr<VirtualModemProcess>> sims;
  for (int port = 1; port <= count; ++port) {
    sims.push_back(std::make_unique<VirtualModemProcess>(VirtualModemOptions{
        .comdir = folders.Com(), .port = port, .nvSeed = port, .expectImage = VKM_IMAGE_FILE}));
    if (!sims.back()->WaitUntilReady()) {
      Report("no modem on COM" + std::to_string(port), sims.back()->Output());
      return batch;
    }
  }
  std::vector<std::unique_ptr<ChildProcess>> loaders;
  for (int port = 1; port <= count; ++port) {
    loaders.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{VKM_LOADER_PROGRAM, "--port", std::to_string(port)},
        folders.Env()));
    if (!loaders.back()->WaitFor("Accept", 5000)) {
      Report("no disclaimer", loaders.back()->Output());
      return batch;
    }
    loaders.back()->Write("a\n");
  }
  for (auto& loader : loaders) {
    if (!loader->WaitFor("Ready to DOWNLOAD ...", 20000)) {
      Report("no modem found", loader->Output());
      return batch;
    }
  }

  const double pressed = Now();
  for (auto& loader : loaders) loader->Write("d\n");
  bool ok = true;
  double cpu = 0;
  for (auto& loader : loaders) {
    const int status = loader->Wait(30 * 60 * 1000);
    if (status != 0) {
      Report("a loader ended with " + std::to_string(status), loader->Output());
      ok = false;
    }
    cpu += CpuSeconds(loader->Usage());
  }
  const double updated = Now();
  for (auto& sim : sims) {
    const std::string summary = sim->Stop();
    cpu += CpuSeconds(sim->Usage());
    if (summary.find("flash equals " VKM_IMAGE_FILE ": yes") == std::string::npos ||
        summary.find("NV items differing from the original: none") == std::string::npos) {
      Report("a modem is not as the update should leave it", summary);
      ok = false;
    }
  }
  batch.ok = ok;
  batch.updateSeconds = updated - pressed;
  batch.processSeconds = Now() - started;
  batch.cpuSeconds = cpu;
  std::fprintf(stderr,
               "parallel-updates: %d at once: %.1f s from Download to the last end, %.1f s from "
               "the first start to the last end, %.2f s of processor time\n",
               count, batch.updateSeconds, batch.processSeconds, batch.cpuSeconds);
  return batch;
}

const Batch& Alone() {
  static const Batch batch = RunBatch(1);
  return batch;
}

const Batch& Four() {
  static const Batch batch = RunBatch(4);
  return batch;
}

double WallRatio() {
  if (!Alone().ok || !Four().ok) return NAN;
  return Four().updateSeconds / Alone().updateSeconds;
}

double CpuRatio() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (!Four().ok || cores < 1) return NAN;
  return Four().cpuSeconds / (Four().processSeconds * static_cast<double>(cores));
}

const bool kWall = bench::RegisterFigure("parallel-updates-4-wall-ratio", &WallRatio);
const bool kCpu = bench::RegisterFigure("parallel-updates-4-cpu-ratio", &CpuRatio);

}  // namespace
