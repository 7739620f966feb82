// The bench's loop (RunBench) on a thread of its own beside the window's. Everything of the
// bench - its lanes, children, probes, signals and record store - stays on that one thread, as
// in the terminal bench; what crosses is copies: each changed row and the bench's end go to the
// window's thread as queued calls, and the window's stop request comes back through an eventfd
// in the bench's poll set. A stall of the bench (a record store that another program holds)
// never freezes the window, and the window's events never hold a lane back.
#pragma once

#include <thread>

#include "bench/bench_run.h"

namespace bench::window {

class BenchWindow;

class BenchThread {
 public:
  explicit BenchThread(BenchOptions options);
  // Asks a bench that still runs to stop, and waits for it (its running updates first).
  ~BenchThread();
  BenchThread(const BenchThread&) = delete;
  BenchThread& operator=(const BenchThread&) = delete;

  // Starts the bench, its rows shown in `window`, which must outlive the thread's end. The
  // caller has held the bench's signals (HoldBenchSignals) before any thread started.
  bool Start(BenchWindow& window);
  // From any thread: stop as SIGTERM would.
  void AskStop();
  // Asks a bench that still runs to stop and waits for its end; RunBench's exit status.
  int Finish();

 private:
  BenchOptions m_options;
  BenchView m_view;
  int m_stopRequests = -1;
  std::thread m_thread;
  int m_status = 1;
};

}  // namespace bench::window
