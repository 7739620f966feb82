#include "platform/linux/keep_awake.h"

#include <poll.h>
#include <unistd.h>

#ifdef VKM310_HAVE_LIBSYSTEMD
#include <systemd/sd-bus.h>
#endif

#include "platform/linux/login_inhibitor.h"

namespace platform::linux_backend {
namespace {

constexpr const char* kReason = "Updating the modem firmware";

#ifdef VKM310_HAVE_LIBSYSTEMD
// How long to wait for the session's screen saver, in microseconds.
constexpr std::uint64_t kSessionCallTimeoutUs = 3'000'000;

constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";
// Where the screen saver is found: the full object path first, then the short one some
// desktops export alone.
constexpr const char* kScreenSaverPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

// True when the error says the object or its interface is not at that path, so that the
// other path may still answer.
bool NotAtThisPath(const sd_bus_error* error) {
  return sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_OBJECT) ||
         sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_INTERFACE) ||
         sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_METHOD);
}

// The screen saver's answer to one Inhibit call.
struct InhibitAnswer {
  bool done = false;
  bool granted = false;
  bool notAtThisPath = false;
  std::uint32_t cookie = 0;
};

int OnInhibitAnswer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto& answer = *static_cast<InhibitAnswer*>(userdata);
  answer.done = true;
  if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
    answer.notAtThisPath = NotAtThisPath(error);
  } else {
    answer.granted = sd_bus_message_read(reply, "u", &answer.cookie) >= 0;
  }
  return 0;
}

// Asks the session's screen saver not to start. On success `bus` stays open (the inhibit
// lasts while it does) and `path` and `cookie` say what to hand back; otherwise `bus` is null.
void InhibitScreenSaver(sd_bus*& bus, const char*& path, std::uint32_t& cookie) {
  bus = nullptr;
  sd_bus* session = nullptr;
  if (sd_bus_open_user(&session) < 0) return;
  const std::uint64_t deadlineUs = MonotonicUs() + kSessionCallTimeoutUs;
  for (const char* candidate : kScreenSaverPaths) {
    InhibitAnswer answer;
    sd_bus_slot* pending = nullptr;
    if (sd_bus_call_method_async(session, &pending, kScreenSaverService, candidate,
                                 kScreenSaverInterface, "Inhibit", &OnInhibitAnswer, &answer, "ss",
                                 kInhibitingApplication, kReason) < 0) {
      break;
    }
    const bool answered = DriveUntil(session, answer.done, deadlineUs);
    // No answer in time: the call must not call back into an answer that is gone.
    sd_bus_slot_unref(pending);
    if (answered && answer.granted) {
      bus = session;
      path = candidate;
      cookie = answer.cookie;
      return;
    }
    // No service, a refusal, no answer in time: the other path would fare no better.
    if (!answered || !answer.notAtThisPath) break;
  }
  sd_bus_close_unref(session);
}

// Hands the inhibit back and closes the connection. No answer is waited for, and the sending
// is given a bounded time: closing the connection ends the inhibit anyway, and the loader's
// exit must not hang on the session.
void ReleaseScreenSaver(sd_bus* bus, const char* path, std::uint32_t cookie) {
  if (sd_bus_call_method_async(bus, nullptr, kScreenSaverService, path, kScreenSaverInterface,
                               "UnInhibit", nullptr, nullptr, "u", cookie) >= 0) {
    const std::uint64_t deadlineUs = MonotonicUs() + kSessionCallTimeoutUs;
    // Bytes are still to be sent while the connection asks to write.
    for (int events = sd_bus_get_events(bus); events > 0 && (events & POLLOUT) != 0;
         events = sd_bus_get_events(bus)) {
      if (sd_bus_process(bus, nullptr) < 0) break;
      const std::uint64_t now = MonotonicUs();
      if (now >= deadlineUs || sd_bus_wait(bus, deadlineUs - now) < 0) break;
    }
  }
  sd_bus_close_unref(bus);
}
#else
void InhibitScreenSaver(sd_bus*& bus, const char*&, std::uint32_t&) {
  bus = nullptr;
}
void ReleaseScreenSaver(sd_bus*, const char*, std::uint32_t) {}
#endif

}  // namespace

KeepAwake::~KeepAwake() {
  if (m_sessionBus != nullptr) ReleaseScreenSaver(m_sessionBus, m_screenSaverPath, m_cookie);
  if (m_lockFd >= 0) close(m_lockFd);
}

void KeepAwake::Reset() {
  // One try only: a machine without the bus will not grow one, and the loader works on.
  std::call_once(m_asked, [this] {
    m_lockFd = TakeInhibitorLock("idle:sleep", kReason);
    InhibitScreenSaver(m_sessionBus, m_screenSaverPath, m_cookie);
  });
}

}  // namespace platform::linux_backend
