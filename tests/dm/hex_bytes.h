// Byte strings written as hexadecimal text ("29 01 00 31 40 7E 7E") in the DM tests.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win_types.h"

inline std::vector<BYTE> HexBytes(const std::string& text) {
  std::vector<BYTE> bytes;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<BYTE>(std::strtoul(pair.c_str(), nullptr, 16)));
  return bytes;
}
