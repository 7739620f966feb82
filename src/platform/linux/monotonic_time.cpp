#include "platform/linux/monotonic_time.h"

#include <cerrno>
#include <ctime>

namespace platform::linux_backend {

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

DWORD MonotonicTickCount() {
  // The cast keeps the low 32 bits: the count wraps after about 49.7 days.
  return static_cast<DWORD>(MonotonicNs() / 1000000);
}

void SleepMs(DWORD milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace platform::linux_backend
