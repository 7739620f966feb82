// Keeps the machine from idling into sleep while the loader runs: a sleep inhibitor lock of
// the login manager, taken over the system bus on first use and held until the process ends.
// Without a reachable bus (or without bus support in the build) it does nothing.
#pragma once

#include <mutex>

namespace platform::linux_backend {

class KeepAwake {
 public:
  KeepAwake() = default;
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;
  ~KeepAwake();

  // The first call asks for the lock; every later call returns at once.
  void Reset();
  // True while the lock is held.
  bool Holding() const { return m_lockFd >= 0; }

 private:
  std::once_flag m_asked;
  int m_lockFd = -1;  // the lock lasts while this descriptor is open
};

}  // namespace platform::linux_backend
