// Texts to the system log under the ident "vkm310-loader" (journalctl -t vkm310-loader): the
// diagnostic texts at debug level, what the user should find there afterwards at notice level.
#pragma once

namespace platform::linux_backend {

void WriteDebugLog(const char* text);
void WriteNoticeLog(const char* text);

}  // namespace platform::linux_backend
