// Which process on which boot of the machine: enough to tell later whether that process still
// runs, when its number may long since belong to another one.
#pragma once

#include <string>

namespace platform {

struct ProcessIdentity {
  long pid = 0;
  unsigned long long startTicks = 0;  // when it started, in clock ticks since boot
  std::string bootId;                 // the machine's boot, from the kernel
};

// This process.
ProcessIdentity SelfIdentity();
// True while the process named still runs (same number, same start, same boot).
bool StillRunning(const ProcessIdentity& process);

}  // namespace platform
