// The bench at work: its lanes, their probes and children, the port scan, the AC power, the
// stop signals and the record store, in one poll loop that never spins (it sleeps on its
// descriptors with a time-out).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct BenchOptions {
  std::vector<int> ports;  // --ports; empty: every COMn of VKM310_COMDIR, or the adapters
  std::string loader;      // the loader program
  bool once = false;
  bool reflash = false;
};

// Runs the bench until it is stopped (SIGINT, SIGTERM, SIGHUP, SIGQUIT: at once while no lane
// writes a modem, otherwise once those have finished) or, with `once`, until every lane has
// ended; then prints the summary. Exit status: with `once` 0 when every modem is done or up to
// date and 1 otherwise; without it 0, or 1 when the record store cannot be opened.
int RunBench(const BenchOptions& options, std::FILE* out);

}  // namespace bench
