/*
 * Makes the modem's 11-digit hex serial from its NV seed with one SplitMix step, and wraps a
 * serial in its AT+GSN print form.
 */
#include "sim/serial_number.h"

#include <cstdio>

#include "sim/split_mix.h"

namespace sim {

std::string DerivedSerial(std::uint64_t nvSeed) {
  std::uint64_t state = nvSeed;
  const std::uint64_t bits = SplitMix(state) >> 20;  // 44 bits: 11 hex digits
  // Eleven digits plus the terminating NUL; %011llX pads with leading zeros.
  char text[12];
  std::snprintf(text, sizeof text, "%011llX", static_cast<unsigned long long>(bits));
  return text;
}

std::string SerialText(const std::string& serial, SerialForm form) {
  switch (form) {
    case SerialForm::kPlain:
      return serial;
    case SerialForm::kLabel:
      return "+GSN: " + serial;
    case SerialForm::kHex:
      return "0x" + serial;
  }
  return serial;
}

}  // namespace sim
