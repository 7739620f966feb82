// vkm310-bench's command line: the bench itself, or `report`.
#pragma once

#include <ctime>
#include <string>

#include "bench/bench_run.h"
#include "bench/report.h"

namespace bench {

struct CommandLine {
  bool report = false;
  BenchOptions bench;
  bool yes = false;       // the disclaimer accepted for every modem of this bench
  std::time_t since = 0;  // report: attempts started at this time or later
  ReportForm form = ReportForm::kTable;
  int exitNow = -1;  // >= 0: end with this status (help, version, a wrong argument)
};

// `defaultLoader`: the loader beside this program, or the name alone (found on PATH).
CommandLine ParseCommandLine(int argc, char** argv, const std::string& defaultLoader);

}  // namespace bench
