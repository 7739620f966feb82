// Keeps the machine from idling into sleep while the loader runs: a sleep inhibitor lock of
// the login manager, taken over the system bus on first use and held until the process ends,
// and, where the session offers one, a screen saver inhibit on the session bus, held while
// this object lives. Without a reachable bus (or without bus support in the build) it does
// nothing.
#pragma once

#include <cstdint>
#include <mutex>

struct sd_bus;

namespace platform::linux_backend {

class KeepAwake {
 public:
  KeepAwake() = default;
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;
  ~KeepAwake();

  // The first call asks for the lock and the inhibit; every later call returns at once.
  void Reset();
  // True while the login manager's lock is held.
  bool Holding() const { return m_lockFd >= 0; }
  // True while the session's screen saver is inhibited.
  bool Inhibiting() const { return m_sessionBus != nullptr; }

 private:
  std::once_flag m_asked;
  int m_lockFd = -1;  // the lock lasts while this descriptor is open
  // The inhibit lasts while this connection is open; set only once the inhibit is granted.
  sd_bus* m_sessionBus = nullptr;
  const char* m_screenSaverPath = nullptr;  // the object that granted it
  std::uint32_t m_cookie = 0;               // what it granted, to hand back
};

}  // namespace platform::linux_backend
