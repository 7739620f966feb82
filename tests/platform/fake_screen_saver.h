// A screen saver service of the session, on a bus of a test's own, that records the inhibits
// asked of it and hands them out or refuses them. It answers from a thread of its own.
#pragma once

#include "fake_bus_service.h"

#include <systemd/sd-bus.h>

#include <memory>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeScreenSaver {
 public:
  enum class Answer { kGrant, kRefuse };

  // One call made to the service.
  struct Call {
    std::string method;        // "Inhibit" or "UnInhibit"
    std::string path;          // the object called
    std::string sender;        // the caller's unique name on the bus
    std::string application;   // Inhibit only
    std::uint32_t cookie = 0;  // granted by Inhibit, handed back by UnInhibit
  };

  // Owns the screen saver's name on the bus at `address` and serves the object at `path`.
  FakeScreenSaver(const std::string& address, const char* path, Answer answer);
  ~FakeScreenSaver();
  FakeScreenSaver(const FakeScreenSaver&) = delete;
  FakeScreenSaver& operator=(const FakeScreenSaver&) = delete;

  // True once the name is owned and the object served.
  bool Serving() const { return m_service && m_service->Serving(); }
  // The calls so far.
  std::vector<Call> Calls();
  // Waits (at most `timeoutMs`) until `count` calls have arrived; the calls then.
  std::vector<Call> WaitForCalls(std::size_t count, int timeoutMs);

 private:
  static int OnInhibit(sd_bus_message* message, void* self, sd_bus_error* error);
  static int OnUnInhibit(sd_bus_message* message, void* self, sd_bus_error* error);
  void Record(Call call);

  Answer m_answer;
  std::mutex m_mutex;
  std::condition_variable m_called;
  std::vector<Call> m_calls;
  std::uint32_t m_nextCookie = 4242;
  std::unique_ptr<FakeBusService> m_service;  // last: it serves the members above
};
