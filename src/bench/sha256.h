// SHA-256 of a block of bytes, as 64 lower-case hex digits: the carried image's fingerprint in
// the bench's records.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

std::string Sha256Hex(const unsigned char* data, std::size_t length);

}  // namespace bench
