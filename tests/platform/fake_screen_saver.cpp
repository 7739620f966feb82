#include "fake_screen_saver.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

std::string Text(const char* text) {
  return text != nullptr ? text : "";
}

// Milliseconds from now until the bus's next timed task at `atUs` (on the monotonic clock);
// -1 when it has none.
int MillisecondsUntil(std::uint64_t atUs) {
  if (atUs == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
  if (atUs <= nowUs) return 0;
  return static_cast<int>(std::min<std::uint64_t>((atUs - nowUs + 999) / 1000, 60'000));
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
  sd_bus* bus = nullptr;
  if (pipe2(m_stop, O_CLOEXEC) != 0) return;
  if (sd_bus_new(&bus) < 0) return;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0 ||
      sd_bus_add_object_vtable(bus, &m_slot, path, kInterface, kVtable, this) < 0 ||
      sd_bus_request_name(bus, kService, 0) < 0) {
    m_slot = sd_bus_slot_unref(m_slot);
    sd_bus_flush_close_unref(bus);
    return;
  }
  m_bus = bus;
  m_thread = std::thread([this] { Serve(); });
}

FakeScreenSaver::~FakeScreenSaver() {
  if (m_thread.joinable()) {
    (void)write(m_stop[1], "x", 1);
    m_thread.join();
  }
  sd_bus_slot_unref(m_slot);
  if (m_bus != nullptr) sd_bus_flush_close_unref(m_bus);
  for (int fd : m_stop) {
    if (fd >= 0) close(fd);
  }
}

void FakeScreenSaver::Serve() {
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

void FakeScreenSaver::Record(Call call) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
  }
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
  call.cookie = service->m_nextCookie++;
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
  m_called.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return m_calls.size() >= count; });
  return m_calls;
}
