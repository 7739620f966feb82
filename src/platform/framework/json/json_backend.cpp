/*
 * Implements the window backend for a program that reads JSON. Every view it creates is a
 * JsonDialogView that writes its changes through the shared event stream. Input arrives line by
 * line: Input reports whether a line is ready or the input has ended, and ForwardInput hands the
 * taken line to the active view. Wait blocks in poll on the input and on an eventfd that Wake
 * rings to cut the wait short. Result writes the exit status together with the last status line a
 * view reported.
 */
#include "platform/framework/json/json_backend.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <array>
#include <cstdint>
#include <variant>

#include "platform/framework/json/json_dialog.h"

namespace framework::json {

JsonBackend::JsonBackend(int input, int output, DialogNames names,
                         std::vector<std::string> typedAhead)
    : m_events(output), m_names(std::move(names)), m_lines(input) {
  // Non-blocking, so a read or write on the counter never blocks. If eventfd fails, m_wake stays
  // negative: poll ignores a negative descriptor, and a wait then ends only by input or deadline.
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_lines.TypeAhead(typedAhead);
}

JsonBackend::~JsonBackend() {
  if (m_wake >= 0) ::close(m_wake);
}

void JsonBackend::Result(int exitStatus) {
  m_events.Write("result", {{"exit", exitStatus}, {"status", m_lastStatus}});
}

std::string JsonBackend::NameOf(const DialogTemplate& dialog) const {
  const auto found = m_names.find(dialog.id);
  // Example: a template id of 130 with no entry in the names is named "130".
  return found != m_names.end() ? found->second : std::to_string(dialog.id);
}

std::unique_ptr<DialogView> JsonBackend::CreateView(DialogModel& dialog) {
  return std::make_unique<JsonDialogView>(*this, dialog);
}

void JsonBackend::Announce(const Announcement& announcement) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  for (const auto& [name, value] : announcement.fields) {
    std::visit(
        [&fields, &name](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            fields[name] = nullptr;
          } else {
            fields[name] = v;
          }
        },
        value);
  }
  m_events.Write(announcement.kind, fields);
}

void JsonBackend::ShowNote(const std::string& text) {
  m_events.Write("signal", {{"text", text}});
}

void JsonBackend::Wake() {
  // Each write adds to the counter, so several Wakes before one Wait show as a single POLLIN,
  // cleared by one read.
  const std::uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);  // a rung eventfd stays rung
}

InputState JsonBackend::Input(std::string& cause) {
  // A buffered line counts as ready even after the input has ended, so lines already read are
  // delivered before the end is reported.
  if (m_lines.HasLine()) return InputState::kReady;
  if (m_lines.Ended() || m_lines.Failed()) {
    cause = "end of input";
    return InputState::kEnded;
  }
  return InputState::kNone;
}

void JsonBackend::ForwardInput(DialogView& active) {
  static_cast<JsonDialogView&>(active).Typed(m_lines.TakeLine());
}

void JsonBackend::Wait(DialogView& /*active*/, std::optional<TimerClock::time_point> deadline,
                       bool wantInput) {
  std::array<pollfd, 2> watched{};
  nfds_t count = 0;
  watched[count++] = {m_wake, POLLIN, 0};
  // The input is polled only when a key is wanted and no line waits to be taken, so reading never
  // runs ahead of the line not yet taken.
  const bool readInput = wantInput && m_lines.Open() && !m_lines.HasLine();
  if (readInput) watched[count++] = {m_lines.Descriptor(), POLLIN, 0};
  // A zero result (the deadline passed) or a negative one (a poll error, EINTR among them) returns
  // at once and lets the caller look again.
  if (::poll(watched.data(), count, MillisecondsUntil(deadline)) <= 0) return;
  // Reading drains the counter, so the next poll blocks again until another Wake.
  if ((watched[0].revents & POLLIN) != 0) {
    std::uint64_t rung = 0;
    (void)!::read(m_wake, &rung, sizeof rung);
  }
  if (readInput) {
    const short events = watched[1].revents;
    // POLLNVAL means the descriptor is not open, so the lines are closed rather than read. A
    // hang-up or error is passed to Read too, so the end or the failure is found by reading.
    if ((events & POLLNVAL) != 0) {
      m_lines.Close();
    } else if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
      m_lines.Read();
    }
  }
}

}  // namespace framework::json
