// What ended a lane's attempt, and the one place where the loader's and the recovery's results
// become the bench's outcomes.
#pragma once

#include <string>

#include "bench/loader_event.h"

namespace bench {

enum class Verdict {
  kNone,      // nothing has ended yet
  kDone,      // updated (or recovered) to the carried version
  kUpToDate,  // found at the carried version with sound records: nothing written
  kFailed,    // anything else: a failed step, a modem not found, a loader that died
};

struct Outcome {
  Verdict verdict = Verdict::kNone;
  std::string text;  // what the record and the table show: "done", "failed at Download", ...
  bool operator==(const Outcome&) const = default;
};

// Outcome texts of the bench's own.
constexpr char kUpToDateText[] = "up to date";
constexpr char kRecoveredText[] = "recovered";
constexpr char kNoModemText[] = "no modem";
constexpr char kNotRestoredText[] = "NV items not restored";
constexpr char kRestoreByHandText[] = "failed: restore by hand";

// The loader's update has ended with `result` (its exit status and last status text).
Outcome UpdateOutcome(const LoaderEvent& result);
// A status text that ends the loader's update or discovery with a failure ("Error! Download"):
// that failure; kNone for any other text.
Outcome FailureInStatus(const std::string& status);
// The recovery has ended with `result`; `modeFound` is the mode its probe reported ("" when
// it found no modem to recover).
Outcome RecoveryOutcome(const LoaderEvent& result, const std::string& modeFound);
// A child that ended without a result event: exit status `status`, or killed by signal `signal`.
Outcome DiedOutcome(int status, int signal);

}  // namespace bench
