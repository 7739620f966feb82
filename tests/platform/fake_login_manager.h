// The login manager (systemd-logind) on a bus of a test's own, as far as its inhibitor locks
// go: it records the locks asked of it and grants each with a descriptor whose far end it keeps,
// so that a test sees when the lock is let go (every copy of the granted end closed), or it
// refuses them: all of them, or those against one thing (as polkit may refuse the lid switch
// lock over SSH). It answers from a thread of its own.
#pragma once

#include "fake_bus_service.h"

#include <systemd/sd-bus.h>

#include <memory>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class FakeLoginManager {
 public:
  enum class Answer { kGrant, kRefuse };

  // One Inhibit call.
  struct Lock {
    std::string what;  // "shutdown", "idle:sleep", ...
    std::string who;
    std::string why;
    std::string mode;  // "block" or "delay"
    int farEnd = -1;   // granted: the end the manager keeps (-1: refused)
  };

  // Owns the login manager's name on the bus at `address` and serves its manager object.
  FakeLoginManager(const std::string& address, Answer answer);
  ~FakeLoginManager();
  FakeLoginManager(const FakeLoginManager&) = delete;
  FakeLoginManager& operator=(const FakeLoginManager&) = delete;

  // True once the name is owned and the object served.
  bool Serving() const { return m_service && m_service->Serving(); }
  // From now on a lock against `what` ("handle-lid-switch") is refused, whatever the answer.
  void Refuse(const std::string& what);
  // The locks asked for so far.
  std::vector<Lock> Locks();
  // True while the lock granted by the `index`th call is held by someone.
  bool Held(std::size_t index);
  // Waits (at most `timeoutMs`) until that lock is let go; true when it was.
  bool WaitReleased(std::size_t index, int timeoutMs);

 private:
  static int OnInhibit(sd_bus_message* message, void* self, sd_bus_error* error);

  Answer m_answer;
  std::mutex m_mutex;
  std::vector<Lock> m_locks;
  std::set<std::string> m_refused;            // what is refused whatever the answer
  std::unique_ptr<FakeBusService> m_service;  // last: it serves the members above
};
