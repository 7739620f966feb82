// Diagnostic texts to the system log, at debug level under the ident "vkm310-loader"
// (journalctl -t vkm310-loader).
#pragma once

namespace platform::linux_backend {

void WriteDebugLog(const char* text);

}  // namespace platform::linux_backend
