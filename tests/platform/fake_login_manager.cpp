/*
 * Fakes logind's Inhibit on a test's bus through a FakeBusService, which calls OnInhibit on its
 * own thread with this manager as userdata. Each call is stored in m_locks under m_mutex, since
 * that thread appends while the test reads. A refused call keeps farEnd -1, and a granted one
 * keeps the read end of a pipe whose write end went to the caller. Held and WaitReleased poll that
 * read end, and the destructor stops the service before closing those ends.
 */
#include "fake_login_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";

}  // namespace

FakeLoginManager::FakeLoginManager(const std::string& address, Answer answer) : m_answer(answer) {
  // Static, because the service keeps a pointer to this table for as long as it serves.
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ssss", "h", &FakeLoginManager::OnInhibit,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  m_service = std::make_unique<FakeBusService>(
      address, FakeBusService::Object{kService, kPath, kInterface, kVtable, this, true});
}

FakeLoginManager::~FakeLoginManager() {
  m_service.reset();  // no call is answered from here on
  for (const Lock& lock : m_locks) {
    if (lock.farEnd >= 0) close(lock.farEnd);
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
  {
    std::lock_guard<std::mutex> guard(manager->m_mutex);
    // A refusal is still recorded, with farEnd -1.
    if (manager->m_answer == Answer::kRefuse || manager->m_refused.count(lock.what) != 0) {
      manager->m_locks.push_back(lock);
      return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Not now");
    }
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

void FakeLoginManager::Refuse(const std::string& what) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_refused.insert(what);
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
  // A refused lock counts as released, so Held reports false for it.
  if (farEnd < 0) return true;
  pollfd fd{farEnd, POLLIN, 0};
  // POLLHUP on the kept read end means every copy of the write end is closed; with a 0 ms timeout
  // this is Held's immediate check.
  return poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLHUP) != 0;
}
