// vkm310-loader's command line: the loader takes no arguments for its work; --help and
// --version print and end the program, anything else is refused.
#pragma once

#include <ostream>

namespace app {

// The program goes on when `run` is set; otherwise it ends with the exit status returned
// (0 after --help or --version, 2 for an argument it does not take).
int ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool& run);

}  // namespace app
