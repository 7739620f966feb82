// vkm310-bench: the service bench (see bench_run.h) in its window where a display is available
// and the terminal otherwise, or `vkm310-bench report`.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/resources/notice.h"
#include "bench/bench_run.h"
#include "bench/options.h"
#include "bench/report.h"
#if VKM310_WINDOW
#include "bench/window/window_bench.h"
#endif
#include "ops/bench_attempts.h"
#include "ops/nv_record_store.h"
#include "platform/data_files.h"
#include "platform/linux/broken_pipe.h"
#include "platform/linux/state_folder_check.h"

namespace {

// The installed loader beside this program, else the name alone, found on PATH.
std::string DefaultLoader() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string path(self, static_cast<std::size_t>(n));
    // Keeps the path through its last slash; with no slash rfind gives npos, and npos + 1 is 0, so
    // only the bare name is left.
    path = path.substr(0, path.rfind('/') + 1) + "vkm310-loader";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "vkm310-loader";
}

// The loader's disclaimer, once for the whole bench; true when accepted.
bool AcceptDisclaimer() {
  std::printf("Warn !!\n");
  for (int i = 0; i < resources::kNoticeLineCount; ++i) {
    const wchar_t* line = resources::kNoticeLines[i];
    std::string text;
    // Each non-ASCII wide character prints as '?' instead of being converted.
    for (; *line != L'\0'; ++line) text += *line < 0x80 ? static_cast<char>(*line) : '?';
    std::printf("  %s\n", text.c_str());
  }
  std::printf("Accept it for every modem of this bench? a Accept, c Cancel: ");
  std::fflush(stdout);
  std::string answer;
  // Only the exact line "a" accepts; end of input or any other answer cancels.
  return static_cast<bool>(std::getline(std::cin, answer)) && answer == "a";
}

int Report(const bench::CommandLine& c) {
  nvrecord::Store store;
  std::vector<nvrecord::Attempt> attempts;
  // Failing to open the state file or to list its attempts ends with status 1.
  if (!store.Open(platform::StateFilePath("vkm_bkup.tmp")) ||
      !nvrecord::Attempts(store, attempts)) {
    std::cerr << "vkm310-bench: the record store cannot be read\n";
    return 1;
  }
  bench::PrintReport(std::cout, attempts, c.since, c.form);
  // A write error on standard output turns into status 1.
  return std::cout.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::linux_backend::IgnoreBrokenPipes();
  const bench::CommandLine c = bench::ParseCommandLine(argc, argv, DefaultLoader());
  // Help, version and bad arguments end here, before the state folder is checked.
  if (c.exitNow >= 0) return c.exitNow;
  if (!platform::linux_backend::CheckStateFolder("vkm310-bench", std::cerr)) return 1;
  // report runs after the state folder check and never shows the disclaimer.
  if (c.report) return Report(c);
#if VKM310_WINDOW
  // With a display the window path is taken before the terminal disclaimer, and c.yes is passed
  // along.
  if (bench::window::DisplayAvailable())
    return bench::window::RunInWindow(c.bench, c.yes, argc, argv);
#endif
  // A declined disclaimer ends with status 2, like a command-line error.
  if (!c.yes && !AcceptDisclaimer()) return 2;
  return bench::RunBench(c.bench, stdout);
}
