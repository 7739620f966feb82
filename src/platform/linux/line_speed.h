// Line speeds in bits per second and the termios speed codes that stand for them.
#pragma once

#include <termios.h>

#include "platform/win_types.h"

namespace platform::linux_backend {

// The termios code of `baud`; false when termios has none for it.
bool SpeedCode(DWORD baud, speed_t& code);
// The bits per second of a termios code; 0 for a code not in the table (or B0).
DWORD SpeedOfCode(speed_t code);

}  // namespace platform::linux_backend
