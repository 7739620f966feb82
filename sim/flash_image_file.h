// The file a virtual modem's flash starts holding (--flash-image): read whole, as untrusted
// bytes, and taken only when it fits the flash and carries a version marker, so that the modem
// has a version to report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Reads `path` into `image`; false with `error` set (naming the file) when it cannot be read,
// is no regular file, is larger than the flash or holds no version marker.
bool ReadFlashImage(const std::string& path, std::vector<std::uint8_t>& image, std::string& error);

}  // namespace sim
