// The modem's serial number as it answers AT+GSN, and the one comparison every tool makes with
// it: an NV backup belongs to the modem whose serial it carries.
#pragma once

#include <cstddef>
#include <string>

namespace serialno {

// The longest serial taken; a longer text is no serial, never the first 32 characters of one.
constexpr std::size_t kMaxLength = 32;

// The serial in the information text of an AT+GSN answer. Spaces, carriage returns and line
// feeds around it, a "+GSN:" label (in any letter case, with spaces after its colon) and a "0x"
// or "0X" ahead of it are taken off; what is left is the serial. "" (unknown) when nothing is
// left, when a character is not printable ASCII, or when it is longer than kMaxLength: a serial
// is never cut short, as two modems may share its first characters.
std::string FromReply(const char* reply);

// Whether two serials name the same modem: equal but for letter case. An unknown ("") serial
// matches none, not even another unknown one.
bool Same(const std::string& a, const std::string& b);

}  // namespace serialno
