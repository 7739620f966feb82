// The end of a terminal tool's run in the system log as well (journalctl -t vkm310-loader): its
// output may be a pipe whose reader has gone, or a terminal that was closed, while it wrote to
// the modem.
#pragma once

#include <string>

#include "platform/linux/system_log.h"

namespace tools {

// Logs `what` ("vkm310-loader --recover") and how it ended: done for status 0, otherwise failed,
// with the reason the tool gave on its error output (its lines joined).
inline void LogResult(const std::string& what, int status, std::string reason) {
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  for (char& c : reason)
    if (c == '\n') c = ' ';
  std::string text = what + (status == 0 ? ": done" : ": failed");
  if (!reason.empty()) text += ": " + reason;
  platform::linux_backend::WriteNoticeLog(text.c_str());
}

}  // namespace tools
