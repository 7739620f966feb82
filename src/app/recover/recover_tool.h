// vkm310-loader --recover: a modem whose flash was cut short (power, a pulled cable, a killed
// loader) has no firmware to start and waits in its boot downloader, or a failed update left it
// in its DM mode. The recovery finds it there, writes the carried image with the update's own
// block loop, waits for the restart, checks the carried version, puts the modem's own NV items
// back and resets it.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace recovery {

class JsonReport;

constexpr int kRecovered = 0;
constexpr int kFailed = 1;

struct Options {
  int port = 0;        // COMn to look on; 0: COM1 to COM9
  bool yes = false;    // no question before the flash
  std::string backup;  // the NV backup to restore; empty: that of the update that failed there
  bool unverifiedModem = false;  // restores also where a serial is unknown (--yes does not)
  // --json: `out` is the report's Lines(); the modems found and the progress go to the report
  // as events. Null: progress as lines on `out`.
  JsonReport* json = nullptr;
};

// Runs the recovery on the installed machine; status and progress lines on `out`, the reason
// of a failure in one line on `err`.
int Recover(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace recovery
