#include "platform/linux/keep_awake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#ifdef VKM310_HAVE_LIBSYSTEMD
#include <systemd/sd-bus.h>
#endif

namespace platform::linux_backend {
namespace {

#ifdef VKM310_HAVE_LIBSYSTEMD
// How long to wait for the login manager's answer, in microseconds.
constexpr std::uint64_t kCallTimeoutUs = 5'000'000;

// Asks the login manager for a blocking lock on idling and sleeping; the descriptor that
// holds it, or -1 when the bus or the manager cannot be reached or refuses.
int TakeSleepInhibitor() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return -1;
  (void)sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int lock = -1;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                         "idle:sleep", "vkm310-loader", "Updating the modem firmware",
                         "block") >= 0) {
    int received = -1;
    // The descriptor belongs to the reply: keep a copy of our own.
    if (sd_bus_message_read(reply, "h", &received) >= 0 && received >= 0) {
      lock = fcntl(received, F_DUPFD_CLOEXEC, 3);
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return lock;
}
#else
int TakeSleepInhibitor() {
  return -1;
}
#endif

}  // namespace

KeepAwake::~KeepAwake() {
  if (m_lockFd >= 0) close(m_lockFd);
}

void KeepAwake::Reset() {
  // One try only: a machine without the bus will not grow one, and the loader works on.
  std::call_once(m_asked, [this] { m_lockFd = TakeSleepInhibitor(); });
}

}  // namespace platform::linux_backend
