/*
 * Writes texts to syslog at debug or notice priority, opening the log on first use.
 */
#include "platform/linux/system_log.h"

#include <syslog.h>

#include <mutex>

namespace platform::linux_backend {

namespace {

void WriteLog(int priority, const char* text) {
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("vkm310-loader", LOG_PID, LOG_USER); });
  // Passed as an argument rather than as the format, so percent signs in the text print literally.
  syslog(priority, "%s", text != nullptr ? text : "");
}

}  // namespace

void WriteDebugLog(const char* text) {
  WriteLog(LOG_DEBUG, text);
}

void WriteNoticeLog(const char* text) {
  WriteLog(LOG_NOTICE, text);
}

}  // namespace platform::linux_backend
