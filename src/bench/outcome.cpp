#include "bench/outcome.h"

#include "ops/nv_backup_record.h"

namespace bench {
namespace {

constexpr char kErrorPrefix[] = "Error! ";

Outcome Failed(const std::string& text) {
  return Outcome{Verdict::kFailed, Printable(text, 64)};
}

}  // namespace

Outcome FailureInStatus(const std::string& status) {
  if (status.rfind(kErrorPrefix, 0) != 0) return Outcome{};
  const std::string step = status.substr(sizeof kErrorPrefix - 1);
  if (step == "NO MODEM FOUND") return Failed(kNoModemText);
  return Failed(nvrecord::kFailedAt + step);
}

Outcome UpdateOutcome(const LoaderEvent& result) {
  if (result.exit == 0) return Outcome{Verdict::kDone, nvrecord::kDone};
  const Outcome failure = FailureInStatus(result.text);
  if (failure.verdict != Verdict::kNone) return failure;
  if (result.exit > 128)
    return Failed("failed: loader ended by signal " + std::to_string(result.exit - 128));
  return Failed("failed: " + result.text);
}

Outcome RecoveryOutcome(const LoaderEvent& result, const std::string& modeFound) {
  if (result.exit == 0) return Outcome{Verdict::kDone, kRecoveredText};
  // The firmware is back but the items are not: the recovery could not tell which backup is
  // this modem's (an unknown serial, no record, a damaged file). A person picks the file.
  if (result.text.find("NV items are not") != std::string::npos ||
      result.text.find("NV items will not be restored") != std::string::npos)
    return Failed(kRestoreByHandText);
  if (modeFound.empty()) return Failed(kNoModemText);
  return Failed("failed: " + result.text);
}

Outcome DiedOutcome(int status, int signal) {
  if (signal != 0) return Failed("failed: loader killed by signal " + std::to_string(signal));
  return Failed("failed: loader ended without a result (" + std::to_string(status) + ")");
}

}  // namespace bench
