// The port a command line names with --port N: COMN, N from 1 to 99 written in plain decimal.
// CLI11 alone would also read 0x2A as 42 and 010 as 8 (octal), and open a port nobody meant.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace app {

constexpr int kHighestPort = 99;  // COM1 to COM99

// Passes 1 to 99 as decimal digits without a sign, a leading zero, spaces or a base prefix;
// anything else is refused before it is read as a number.
inline CLI::Validator PortNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 2 && text.front() != '0' &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        if (digits) return {};
        return "\"" + text + "\" is no port number from 1 to " + std::to_string(kHighestPort);
      },
      "1.." + std::to_string(kHighestPort), "port number");
}

}  // namespace app
