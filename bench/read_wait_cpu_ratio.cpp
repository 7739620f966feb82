// read-wait-cpu-ratio: the processor time spent by one reply wait that runs into its full
// time-out on a silent line, over the wall time it takes. The polling loop above the port
// must sleep on the device rather than spin: the goal is at most 0.02.
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "figure_registry.h"
#include "link/modem_link.h"
#include "platform/backend.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/pseudo_terminal.h"

namespace {

constexpr DWORD kWaitMs = 3000;

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One full-length wait for a reply that never comes, on an open port.
double MeasureWait(CModemLink& link) {
  BYTE reply[100];
  int length = 0;
  const double wall = Seconds(CLOCK_MONOTONIC);
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  link.ReadResponse(reply, sizeof reply, &length, kWaitMs, kReadUntilCr);
  const double cpuSpent = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
  const double wallSpent = Seconds(CLOCK_MONOTONIC) - wall;
  return wallSpent > 0 ? cpuSpent / wallSpent : NAN;
}

double ReadWaitCpuRatio() {
  namespace fs = std::filesystem;
  auto pty = platform::linux_backend::PseudoTerminal::Open();
  if (!pty) return NAN;
  std::string folder = (fs::temp_directory_path() / "vkm310-figures-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return NAN;
  std::error_code error;
  fs::create_symlink(pty->SlavePath(), fs::path(folder) / "COM1", error);

  const char* previous = getenv("VKM310_COMDIR");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("VKM310_COMDIR", folder.c_str(), 1);

  double ratio = NAN;
  {
    platform::linux_backend::LinuxBackend backend;
    platform::Install(&backend);
    {
      CModemLink link;
      if (!error && link.OpenPort(L"COM1:")) ratio = MeasureWait(link);
    }
    platform::Install(nullptr);
  }

  if (previous != nullptr) {
    setenv("VKM310_COMDIR", saved.c_str(), 1);
  } else {
    unsetenv("VKM310_COMDIR");
  }
  fs::remove_all(folder, error);
  return ratio;
}

const bool kRegistered = bench::RegisterFigure("read-wait-cpu-ratio", &ReadWaitCpuRatio);

}  // namespace
