#include "fake_login_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";

// Milliseconds from now until the bus's next timed task at `atUs` (monotonic); -1 when none.
int MillisecondsUntil(std::uint64_t atUs) {
  if (atUs == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
  if (atUs <= nowUs) return 0;
  return static_cast<int>(std::min<std::uint64_t>((atUs - nowUs + 999) / 1000, 60'000));
}

}  // namespace

FakeLoginManager::FakeLoginManager(const std::string& address, Answer answer) : m_answer(answer) {
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ssss", "h", &FakeLoginManager::OnInhibit,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  sd_bus* bus = nullptr;
  if (pipe2(m_stop, O_CLOEXEC) != 0) return;
  if (sd_bus_new(&bus) < 0) return;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_negotiate_fds(bus, 1) < 0 || sd_bus_start(bus) < 0 ||
      sd_bus_add_object_vtable(bus, &m_slot, kPath, kInterface, kVtable, this) < 0 ||
      sd_bus_request_name(bus, kService, 0) < 0) {
    m_slot = sd_bus_slot_unref(m_slot);
    sd_bus_flush_close_unref(bus);
    return;
  }
  m_bus = bus;
  m_thread = std::thread([this] { Serve(); });
}

FakeLoginManager::~FakeLoginManager() {
  if (m_thread.joinable()) {
    (void)write(m_stop[1], "x", 1);
    m_thread.join();
  }
  sd_bus_slot_unref(m_slot);
  if (m_bus != nullptr) sd_bus_flush_close_unref(m_bus);
  for (int fd : m_stop) {
    if (fd >= 0) close(fd);
  }
  for (const Lock& lock : m_locks) {
    if (lock.farEnd >= 0) close(lock.farEnd);
  }
}

void FakeLoginManager::Serve() {
  for (;;) {
    const int processed = sd_bus_process(m_bus, nullptr);
    if (processed < 0) return;
    if (processed > 0) continue;
    pollfd fds[2] = {{sd_bus_get_fd(m_bus), static_cast<short>(sd_bus_get_events(m_bus)), 0},
                     {m_stop[0], POLLIN, 0}};
    std::uint64_t atUs = UINT64_MAX;
    if (sd_bus_get_timeout(m_bus, &atUs) < 0) return;
    if (poll(fds, 2, MillisecondsUntil(atUs)) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
  }
}

int FakeLoginManager::OnInhibit(sd_bus_message* message, void* self, sd_bus_error* error) {
  auto* manager = static_cast<FakeLoginManager*>(self);
  const char* what = nullptr;
  const char* who = nullptr;
  const char* why = nullptr;
  const char* mode = nullptr;
  const int read = sd_bus_message_read(message, "ssss", &what, &who, &why, &mode);
  if (read < 0) return read;
  Lock lock{what, who, why, mode, -1};
  if (manager->m_answer == Answer::kRefuse) {
    std::lock_guard<std::mutex> guard(manager->m_mutex);
    manager->m_locks.push_back(lock);
    return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Not now");
  }
  // As logind does: the caller holds the writing end of a pipe; the lock ends when every copy
  // of it is closed.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -errno;
  lock.farEnd = ends[0];
  {
    std::lock_guard<std::mutex> guard(manager->m_mutex);
    manager->m_locks.push_back(lock);
  }
  const int replied = sd_bus_reply_method_return(message, "h", ends[1]);  // sent as a copy
  close(ends[1]);
  return replied;
}

std::vector<FakeLoginManager::Lock> FakeLoginManager::Locks() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_locks;
}

bool FakeLoginManager::Held(std::size_t index) {
  return !WaitReleased(index, 0);
}

bool FakeLoginManager::WaitReleased(std::size_t index, int timeoutMs) {
  int farEnd = -1;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (index >= m_locks.size()) return false;
    farEnd = m_locks[index].farEnd;
  }
  if (farEnd < 0) return true;
  pollfd fd{farEnd, POLLIN, 0};
  return poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLHUP) != 0;
}
