/*
 * Serves one object under a well-known name on a test's bus. The constructor connects, publishes
 * the object and claims the name, and only if every step succeeds does it start the thread that
 * runs Serve. Stop writes to a pipe that the loop also polls, then joins the thread. The
 * destructor calls Stop before it frees the slot and the connection.
 */
#include "fake_bus_service.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

// Milliseconds from now until the bus's next timed task at `atUs` (on the monotonic clock);
// -1 when it has none.
int MillisecondsUntil(std::uint64_t atUs) {
  // No deadline: -1 makes poll wait without limit.
  if (atUs == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
  if (atUs <= nowUs) return 0;
  // Rounds up so poll never wakes early (1500 us left gives 2 ms), and caps one wait at 60 s.
  return static_cast<int>(std::min<std::uint64_t>((atUs - nowUs + 999) / 1000, 60'000));
}

}  // namespace

FakeBusService::FakeBusService(const std::string& address, const Object& object) {
  sd_bus* bus = nullptr;
  if (pipe2(m_stop, O_CLOEXEC) != 0) return;
  if (sd_bus_new(&bus) < 0) return;
  // On any failure m_bus stays null, so Serving() is false and no thread starts.
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      (object.passesDescriptors && sd_bus_negotiate_fds(bus, 1) < 0) || sd_bus_start(bus) < 0 ||
      sd_bus_add_object_vtable(bus, &m_slot, object.path, object.interface, object.vtable,
                               object.userdata) < 0 ||
      sd_bus_request_name(bus, object.service, 0) < 0) {
    m_slot = sd_bus_slot_unref(m_slot);
    sd_bus_flush_close_unref(bus);
    return;
  }
  m_bus = bus;
  m_thread = std::thread([this] { Serve(); });
}

FakeBusService::~FakeBusService() {
  Stop();
  sd_bus_slot_unref(m_slot);
  if (m_bus != nullptr) sd_bus_flush_close_unref(m_bus);
  for (int fd : m_stop) {
    if (fd >= 0) close(fd);
  }
}

void FakeBusService::Stop() {
  if (!m_thread.joinable()) return;
  (void)write(m_stop[1], "x", 1);
  m_thread.join();
}

void FakeBusService::Serve() {
  for (;;) {
    const int processed = sd_bus_process(m_bus, nullptr);
    if (processed < 0) return;
    // Poll only after a pass that did no work.
    if (processed > 0) continue;
    pollfd fds[2] = {{sd_bus_get_fd(m_bus), static_cast<short>(sd_bus_get_events(m_bus)), 0},
                     {m_stop[0], POLLIN, 0}};
    std::uint64_t atUs = UINT64_MAX;
    if (sd_bus_get_timeout(m_bus, &atUs) < 0) return;
    if (poll(fds, 2, MillisecondsUntil(atUs)) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
  }
}
