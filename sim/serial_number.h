// The virtual modem's serial number: the one it comes with, made from its NV seed, and the
// forms it may print it in, as the real modem's print form is not known.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// How the modem prints its serial number in its answer to AT+GSN.
enum class SerialForm {
  kPlain,  // 12345678901
  kLabel,  // +GSN: 12345678901
  kHex,    // 0x12345678901
};

// The serial number a modem with the NV items of `nvSeed` comes with: 11 upper-case hex digits,
// so that modems with other items have other serials. Seed 1 gives the same one every time.
std::string DerivedSerial(std::uint64_t nvSeed);

// The information text of the AT+GSN answer: `serial` in `form`.
std::string SerialText(const std::string& serial, SerialForm form);

}  // namespace sim
