#include "platform/linux/system_log.h"

#include <syslog.h>

#include <mutex>

namespace platform::linux_backend {

void WriteDebugLog(const char* text) {
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("vkm310-loader", LOG_PID, LOG_USER); });
  syslog(LOG_DEBUG, "%s", text != nullptr ? text : "");
}

}  // namespace platform::linux_backend
