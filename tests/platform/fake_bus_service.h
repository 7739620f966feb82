// A service of a test's own on a D-Bus bus: it owns a well-known name at an address, serves one
// object (a vtable whose handlers get `userdata`) and answers from a thread of its own until
// Stop() or its end. The fakes of the login manager and of the session's screen saver use it.
#pragma once

#include <systemd/sd-bus.h>

#include <string>
#include <thread>

class FakeBusService {
 public:
  struct Object {
    const char* service;
    const char* path;
    const char* interface;
    const sd_bus_vtable* vtable;  // of static storage: it must outlive the service
    void* userdata;
    bool passesDescriptors;  // negotiates file descriptors (an Inhibit that hands out a lock)
  };
  FakeBusService(const std::string& address, const Object& object);
  ~FakeBusService();
  FakeBusService(const FakeBusService&) = delete;
  FakeBusService& operator=(const FakeBusService&) = delete;

  // True once the name is owned and the object served.
  bool Serving() const { return m_bus != nullptr; }
  // Ends the serving thread; no handler runs after it returns.
  void Stop();

 private:
  void Serve();

  sd_bus* m_bus = nullptr;
  sd_bus_slot* m_slot = nullptr;
  int m_stop[2] = {-1, -1};  // a pipe: writing to it ends the serving thread
  std::thread m_thread;
};
