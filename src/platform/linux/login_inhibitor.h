// Locks of the login manager (systemd-logind), asked over the system bus with sd-bus, and the
// bounded waiting that every bus call of the loader uses: a bus that accepts a connection and
// never answers holds the loader up for a bounded time only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct sd_bus;

namespace platform::linux_backend {

// The application name the loader gives the login manager and the session's screen saver.
inline constexpr const char* kInhibitingApplication = "vkm310-loader";

// One blocking lock to ask the login manager for: against `what` ("idle:sleep", "shutdown",
// "handle-lid-switch"), for `why` (shown to whoever tries to sleep, shut down or close the lid).
struct InhibitorRequest {
  const char* what;
  const char* why;
};

// Each lock of `requests`, asked for by a call of its own on one connection, every answer
// awaited within one 5 s deadline (connecting and registering with the bus included): the
// manager grants or refuses each on its own. For each request, in order, the descriptor that
// holds its lock (the lock lasts while it is open), or -1 when the bus or the manager cannot be
// reached, refuses that lock, or does not answer it in time, or the build has no bus support.
std::vector<int> TakeInhibitorLocks(std::span<const InhibitorRequest> requests);
// One lock, as above.
int TakeInhibitorLock(const char* what, const char* why);

// The monotonic clock in microseconds.
std::uint64_t MonotonicUs();

// Drives `bus` until `done` or until `deadlineUs` (MonotonicUs) has passed; false then, or when
// the connection breaks. Everything on the way (connecting, authenticating, registering with
// the bus, the call itself) counts against the deadline.
bool DriveUntil(sd_bus* bus, const bool& done, std::uint64_t deadlineUs);

}  // namespace platform::linux_backend
