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

// The login manager's answers to one exchange of Inhibit calls.
struct Exchange {
  std::size_t unanswered = 0;
  bool allAnswered = false;
};

// Its answer to one of them.
struct LockAnswer {
  Exchange* exchange = nullptr;
  int fd = -1;  // our own copy of the descriptor that holds the lock
};

int OnLockAnswer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto& answer = *static_cast<LockAnswer*>(userdata);
  int received = -1;
  // The descriptor belongs to the reply: keep a copy of our own.
  if (sd_bus_message_get_error(reply) == nullptr &&
      sd_bus_message_read(reply, "h", &received) >= 0 && received >= 0) {
    answer.fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
  }
  Exchange& exchange = *answer.exchange;
  if (--exchange.unanswered == 0) exchange.allAnswered = true;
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

std::vector<int> TakeInhibitorLocks(std::span<const InhibitorRequest> requests) {
  std::vector<int> fds(requests.size(), -1);
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return fds;
  const std::uint64_t deadlineUs = MonotonicUs() + kCallTimeoutUs;
  Exchange exchange;
  std::vector<LockAnswer> answers(requests.size(), LockAnswer{&exchange, -1});
  std::vector<sd_bus_slot*> pending(requests.size(), nullptr);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (sd_bus_call_method_async(bus, &pending[i], "org.freedesktop.login1",
                                 "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 "Inhibit", &OnLockAnswer, &answers[i], "ssss", requests[i].what,
                                 kInhibitingApplication, requests[i].why, "block") >= 0) {
      ++exchange.unanswered;
    }
  }
  if (exchange.unanswered > 0) DriveUntil(bus, exchange.allAnswered, deadlineUs);
  // A call not answered in time must not call back into an answer that is gone.
  for (sd_bus_slot* slot : pending) sd_bus_slot_unref(slot);
  sd_bus_close_unref(bus);
  for (std::size_t i = 0; i < requests.size(); ++i) fds[i] = answers[i].fd;
  return fds;
}
#else
bool DriveUntil(sd_bus*, const bool&, std::uint64_t) {
  return false;
}

std::vector<int> TakeInhibitorLocks(std::span<const InhibitorRequest> requests) {
  return std::vector<int>(requests.size(), -1);
}
#endif

int TakeInhibitorLock(const char* what, const char* why) {
  const InhibitorRequest request{what, why};
  return TakeInhibitorLocks({&request, 1}).front();
}

}  // namespace platform::linux_backend
