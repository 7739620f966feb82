// The command line of vkm310-modem-sim.
#pragma once

#include <string>
#include <vector>

#include "sim/settings.h"

namespace sim {

struct ProgramOptions {
  std::string comdir;       // the folder that receives the COMn link
  int port = 0;             // n of COMn
  bool pacing = true;       // send at the line rate
  std::string logJson;      // also write the log as JSON lines here
  std::string expectImage;  // the summary compares the flash with this file
  std::string flashImage;   // the flash starts holding this file (ReadFlashImage reads it)
  bool help = false;
  Settings settings;
};

// The --help text: what the program does and every flag with its value, the faults under a
// heading of their own.
std::string Usage();

// False with `error` set when the arguments are not understood. Without --help, --comdir and
// --port are required; --flash-image and --start-in-downloader exclude each other. The flags take
// effect in the order given: a flag given twice keeps its last value, --bad-nv and the block lists
// add up, and reply fault rules keep their order. Never throws and never ends the process.
bool ParseOptions(const std::vector<std::string>& args, ProgramOptions& options,
                  std::string& error);

}  // namespace sim
