// The machine's monotonic clock: the tick count, sleeping, and the deadlines of port waits.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace platform::linux_backend {

// Nanoseconds of the monotonic clock since an arbitrary origin.
std::int64_t MonotonicNs();
// Milliseconds of the monotonic clock as a 32-bit count that wraps.
DWORD MonotonicTickCount();
// Sleeps the calling thread for `milliseconds`, resuming after signals until the time is up.
void SleepMs(DWORD milliseconds);

}  // namespace platform::linux_backend
