// vkm310-bench --once --yes in real time, as a repair shop runs it: a vkm310-modem-sim on each of
// COM1 to COMn of one COM folder, each with the factory firmware and NV items of its own
// (--nv-seed n), one state folder, the bench given the loader built beside it. One modem alone
// first, then eight; each run is made once, on first use, by whichever figure asks first.
// A run counts only when the bench ended with every lane done and every modem holds the image
// and its own NV items again; otherwise `ok` is false and the reason went to stderr.
#pragma once

namespace bench {

struct BenchLanesRun {
  bool ok = false;
  double wallSeconds = 0;  // from the bench's start to its end
  double cpuSeconds = 0;   // the bench's processor time and that of its loaders (all reaped)
  double peakRssKib = 0;   // the bench process's own peak resident memory (VmHWM)
};

// The bench over one modem, and over eight.
const BenchLanesRun& BenchOfOneModem();
const BenchLanesRun& BenchOfEightModems();

}  // namespace bench
