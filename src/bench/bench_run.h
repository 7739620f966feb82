// The bench at work: its lanes, their probes and children, the port scan, the AC power, the
// stop signals and the record store, in one poll loop that never spins (it sleeps on its
// descriptors with a time-out).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/lane.h"

namespace bench {

struct BenchOptions {
  std::vector<int> ports;  // --ports; empty: every COMn of VKM310_COMDIR, or the adapters
  std::string loader;      // the loader program
  bool once = false;
  bool reflash = false;
};

// A front-end of its own in place of the terminal table (the window). Its callbacks run on the
// bench's thread, inside its loop: they copy what they need and return at once.
struct BenchView {
  // Row `index` was added (index == the rows so far) or changes; `row` is valid for the call.
  std::function<void(int index, const LaneRow& row)> rowChanged;
  // The bench has begun to stop (a signal, or a stop request): `note` says why, and that it
  // waits for the running updates when one runs.
  std::function<void(const std::string& note)> stopping;
  // Readable when the front-end asks the bench to stop, as SIGTERM would (an eventfd the bench
  // drains); -1: none.
  int stopRequests = -1;
};

// Blocks, in the calling thread, the signals the bench takes through its own descriptor (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGCHLD). RunBench does it for its thread; a program that runs the
// bench on a thread of its own calls it first, before any thread starts, so that every thread
// inherits the mask and none takes those signals in its place.
void HoldBenchSignals();

// Runs the bench until it is stopped (SIGINT, SIGTERM, SIGHUP, SIGQUIT: at once while no lane
// writes a modem, otherwise once those have finished) or, with `once`, until every lane has
// ended; then prints the summary. Exit status: with `once` 0 when every modem is done or up to
// date and 1 otherwise; without it 0, or 1 when the record store cannot be opened.
// With `view`, the view shows the rows instead of the terminal table; the summary still goes to
// `out`.
int RunBench(const BenchOptions& options, std::FILE* out, const BenchView* view = nullptr);

}  // namespace bench
