// Locks of the login manager (systemd-logind), asked over the system bus with sd-bus, and the
// bounded waiting that every bus call of the loader uses: a bus that accepts a connection and
// never answers holds the loader up for a bounded time only.
#pragma once

#include <cstdint>

struct sd_bus;

namespace platform::linux_backend {

// The application name the loader gives the login manager and the session's screen saver.
inline constexpr const char* kInhibitingApplication = "vkm310-loader";

// A blocking lock against `what` ("idle:sleep", "shutdown"), for `why` (shown to whoever tries
// to sleep or shut down). The descriptor that holds it: the lock lasts while it is open. -1
// when the bus or the manager cannot be reached, refuses, or does not answer within 5 s
// (connecting and registering with the bus included), or the build has no bus support.
int TakeInhibitorLock(const char* what, const char* why);

// The monotonic clock in microseconds.
std::uint64_t MonotonicUs();

// Drives `bus` until `done` or until `deadlineUs` (MonotonicUs) has passed; false then, or when
// the connection breaks. Everything on the way (connecting, authenticating, registering with
// the bus, the call itself) counts against the deadline.
bool DriveUntil(sd_bus* bus, const bool& done, std::uint64_t deadlineUs);

}  // namespace platform::linux_backend
