// Where beeps go. The front-end sets a sink of its own (a window's beep); until it does, a
// beep rings the terminal bell.
#pragma once

#include <functional>

#include "platform/win_types.h"

namespace platform::linux_backend {

// Receives the sound asked for (MB_ICONEXCLAMATION, MB_OK or kSimpleBeep).
using BeepSink = std::function<void(UINT type)>;

// Writes BEL to the standard error stream when it is a terminal; otherwise does nothing.
void TerminalBell(UINT type);

}  // namespace platform::linux_backend
