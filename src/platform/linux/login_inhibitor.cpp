#include "platform/linux/login_inhibitor.h"

#include <fcntl.h>
#include <time.h>

#ifdef VKM310_HAVE_LIBSYSTEMD
#include <systemd/sd-bus.h>
#endif

namespace platform::linux_backend {

std::uint64_t MonotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::uint64_t(now.tv_sec) * 1'000'000 + std::uint64_t(now.tv_nsec) / 1000;
}

#ifdef VKM310_HAVE_LIBSYSTEMD
namespace {

// How long to wait for the login manager's answer, in microseconds.
constexpr std::uint64_t kCallTimeoutUs = 5'000'000;

// The login manager's answer to the Inhibit call.
struct LockAnswer {
  bool done = false;
  int fd = -1;  // our own copy of the descriptor that holds the lock
};

int OnLockAnswer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto& answer = *static_cast<LockAnswer*>(userdata);
  answer.done = true;
  int received = -1;
  // The descriptor belongs to the reply: keep a copy of our own.
  if (sd_bus_message_get_error(reply) == nullptr &&
      sd_bus_message_read(reply, "h", &received) >= 0 && received >= 0) {
    answer.fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
  }
  return 0;
}

}  // namespace

bool DriveUntil(sd_bus* bus, const bool& done, std::uint64_t deadlineUs) {
  while (!done) {
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return false;
    if (processed > 0) continue;
    const std::uint64_t now = MonotonicUs();
    if (now >= deadlineUs) return false;
    if (sd_bus_wait(bus, deadlineUs - now) < 0) return false;
  }
  return true;
}

int TakeInhibitorLock(const char* what, const char* why) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return -1;
  const std::uint64_t deadlineUs = MonotonicUs() + kCallTimeoutUs;
  LockAnswer answer;
  sd_bus_slot* pending = nullptr;
  if (sd_bus_call_method_async(bus, &pending, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "Inhibit", &OnLockAnswer, &answer,
                               "ssss", what, kInhibitingApplication, why, "block") >= 0) {
    DriveUntil(bus, answer.done, deadlineUs);
    // No answer in time: the call must not call back into an answer that is gone.
    sd_bus_slot_unref(pending);
  }
  sd_bus_close_unref(bus);
  return answer.fd;
}
#else
bool DriveUntil(sd_bus*, const bool&, std::uint64_t) {
  return false;
}

int TakeInhibitorLock(const char*, const char*) {
  return -1;
}
#endif

}  // namespace platform::linux_backend
