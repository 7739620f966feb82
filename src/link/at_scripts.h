// The AT command lists sent before and after the flash update.
#pragma once

extern const char* const kPreUpdateScript[];
extern const char* const kPostUpdateScript[];
