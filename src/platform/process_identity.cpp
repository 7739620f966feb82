#include "platform/process_identity.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

std::string BootId() {
  std::ifstream file("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(file, id);
  return id;
}

// The start time in /proc/<pid>/stat: field 22, counted after the command's closing
// parenthesis, since the command name may itself hold spaces and parentheses.
bool StartTicks(long pid, unsigned long long& ticks) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  std::ifstream file(path);
  std::string stat;
  if (!std::getline(file, stat)) return false;
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  const char* field = stat.c_str() + close + 1;
  // Fields 3 to 21 come first: skip 19 of them.
  for (int skipped = 0; skipped < 19; ++skipped) {
    while (*field == ' ') ++field;
    while (*field != ' ' && *field != '\0') ++field;
    if (*field == '\0') return false;
  }
  char* end = nullptr;
  ticks = std::strtoull(field, &end, 10);
  return end != field;
}

}  // namespace

ProcessIdentity SelfIdentity() {
  ProcessIdentity self;
  self.pid = static_cast<long>(getpid());
  StartTicks(self.pid, self.startTicks);
  self.bootId = BootId();
  return self;
}

bool StillRunning(const ProcessIdentity& process) {
  if (process.pid <= 0 || process.bootId.empty() || process.bootId != BootId()) return false;
  unsigned long long ticks = 0;
  return StartTicks(process.pid, ticks) && ticks == process.startTicks;
}

}  // namespace platform
