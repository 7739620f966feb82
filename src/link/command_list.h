// Command lists: arrays of texts ended by the entry "END", which is never sent.
#pragma once

#include <cstring>

inline int CountCommands(const char* const* ppszList) {
  int n = 0;
  while (std::strcmp(ppszList[n], "END") != 0) ++n;
  return n;
}
