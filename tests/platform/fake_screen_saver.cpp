/*
 * Fakes the session screen saver's Inhibit and UnInhibit on a test's bus, with handlers called on
 * the FakeBusService thread and this object as userdata. Every call, granted or refused, goes
 * through Record, which appends under m_mutex and then wakes WaitForCalls. Granted inhibits get
 * cookies counting up from m_nextCookie. UnInhibit records whatever cookie it is handed without
 * checking it. The destructor stops the service first.
 */
#include "fake_screen_saver.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

// Maps a null text, such as a missing sender, to an empty string, since a std::string cannot be
// built from null.
std::string Text(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

FakeScreenSaver::FakeScreenSaver(const std::string& address, const char* path, Answer answer)
    : m_answer(answer) {
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ss", "u", &FakeScreenSaver::OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("UnInhibit", "u", "", &FakeScreenSaver::OnUnInhibit,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  m_service = std::make_unique<FakeBusService>(
      address, FakeBusService::Object{kService, path, kInterface, kVtable, this, false});
}

FakeScreenSaver::~FakeScreenSaver() {
  m_service.reset();  // no call is answered from here on
}

void FakeScreenSaver::Record(Call call) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
  }
  // Notified after unlocking, so a woken waiter can take the mutex at once.
  m_called.notify_all();
}

int FakeScreenSaver::OnInhibit(sd_bus_message* message, void* self, sd_bus_error* error) {
  auto* service = static_cast<FakeScreenSaver*>(self);
  const char* application = nullptr;
  const char* reason = nullptr;
  const int read = sd_bus_message_read(message, "ss", &application, &reason);
  if (read < 0) return read;
  Call call{"Inhibit", Text(sd_bus_message_get_path(message)),
            Text(sd_bus_message_get_sender(message)), Text(application), 0};
  if (service->m_answer == Answer::kRefuse) {
    service->Record(std::move(call));
    return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Not now");
  }
  // The first grant gets 4242, the next 4243, and so on.
  call.cookie = service->m_nextCookie++;
  // Copied before the move into Record, which leaves call unusable for the reply.
  const std::uint32_t cookie = call.cookie;
  service->Record(std::move(call));
  return sd_bus_reply_method_return(message, "u", cookie);
}

int FakeScreenSaver::OnUnInhibit(sd_bus_message* message, void* self, sd_bus_error*) {
  auto* service = static_cast<FakeScreenSaver*>(self);
  std::uint32_t cookie = 0;
  const int read = sd_bus_message_read(message, "u", &cookie);
  if (read < 0) return read;
  service->Record(Call{"UnInhibit", Text(sd_bus_message_get_path(message)),
                       Text(sd_bus_message_get_sender(message)), "", cookie});
  return sd_bus_reply_method_return(message, "");
}

std::vector<FakeScreenSaver::Call> FakeScreenSaver::Calls() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

std::vector<FakeScreenSaver::Call> FakeScreenSaver::WaitForCalls(std::size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Returns on timeout too, so the caller checks the size of what comes back.
  m_called.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return m_calls.size() >= count; });
  return m_calls;
}
