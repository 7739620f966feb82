// vkm310-loader's command line: --port N limits the modem discovery to one port, --json gives
// a program JSON lines instead of the dialog, --yes answers for the user; --help and --version
// print and end the program, anything else is refused.
#pragma once

#include <ostream>
#include <string>

namespace app {

struct Options {
  bool run = false;              // the loader runs; otherwise the program ends
  int port = 0;                  // COMn (1 to 99) the discovery probes alone; 0: COM1 to COM9
  bool json = false;             // JSON lines on stdout, keys on stdin: the front-end for programs
  bool recover = false;          // the recovery of a modem left without firmware, in the terminal
  bool yes = false;              // the recovery asks nothing; the dialog takes Accept and Download
  std::string backup;            // the NV backup the recovery restores; empty: chosen by its record
  bool unverifiedModem = false;  // the recovery restores also where a serial is unknown
};

// The program goes on when `options.run` is set; otherwise it ends with the exit status
// returned (0 after --help or --version, 2 for an argument it does not take).
int ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     Options& options);

}  // namespace app
