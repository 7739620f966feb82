#include "platform/framework/terminal/terminal_backend.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <syslog.h>

#include <array>
#include <cstdint>

#include "platform/framework/terminal/terminal_dialog.h"

namespace framework::terminal {

void WriteLostTerminalLog(const std::string& text) {
  openlog("vkm310-loader", LOG_PID, LOG_USER);
  syslog(LOG_NOTICE, "%s", text.c_str());
}

TerminalBackend::TerminalBackend(int input, int output, LostTerminalLog lostLog,
                                 std::vector<std::string> typedAhead)
    : m_input(input),
      m_inputIsTerminal(input >= 0 && ::isatty(input) == 1),

      m_lines(input),
      m_screen(output),
      m_lostLog(std::move(lostLog)) {
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_lines.TypeAhead(typedAhead);
  // Typed keys are not echoed: the echo would move the cursor under the panel it redraws.
  // The line discipline still gathers lines and still turns Ctrl-C into SIGINT.
  if (m_inputIsTerminal && ::tcgetattr(input, &m_savedTerminal) == 0 &&
      (m_savedTerminal.c_lflag & (ECHO | ECHONL)) != 0) {
    termios quiet = m_savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    m_echoTurnedOff = ::tcsetattr(input, TCSANOW, &quiet) == 0;
  }
}

TerminalBackend::~TerminalBackend() {
  if (m_echoTurnedOff) ::tcsetattr(m_input, TCSANOW, &m_savedTerminal);
  if (m_wake >= 0) ::close(m_wake);
}

std::unique_ptr<DialogView> TerminalBackend::CreateView(DialogModel& dialog) {
  return std::make_unique<TerminalDialogView>(*this, dialog);
}

void TerminalBackend::Beep(UINT /*type*/) {
  m_screen.Bell();
}

// --- The stop signals --------------------------------------------------------------------------

bool TerminalBackend::TakeSignal(int signal) {
  if (signal != SIGINT && signal != SIGHUP) return false;
  {
    std::lock_guard<std::mutex> lock(m_signalsMutex);
    m_routedSignals.push_back(signal);
  }
  Wake();
  return true;
}

void TerminalBackend::ShowNote(const std::string& text) {
  m_screen.Line(text);
}

void TerminalBackend::Restore() {
  // Set once, before any signal could arrive: safe to read from the signals' thread.
  if (m_echoTurnedOff) ::tcsetattr(m_input, TCSANOW, &m_savedTerminal);
}

bool TerminalBackend::TerminalLost() const {
  return m_hungUp || m_lines.Failed() || m_screen.Lost();
}

void TerminalBackend::Forget(TerminalDialogView& view) {
  if (m_panelOf == &view) ShowPanelOf(nullptr);
  if (TerminalLost() && m_lostLog) m_lostLog(view.Summary());
}

void TerminalBackend::ShowPanelOf(TerminalDialogView* view) {
  if (view == m_panelOf) return;
  m_panelOf = view;
  if (view == nullptr) {
    m_screen.SetPanel(nullptr);
    return;
  }
  m_screen.SetPanel([view](std::size_t width) { return view->Panel(width); });
}

// --- The modal loop's waits and input ----------------------------------------------------------

InputPacing TerminalBackend::Pacing() const {
  // A terminal's keys are taken (or refused, with a note) as they come; a script's lines, and
  // the lines typed ahead for the user, wait until the dialog waits for its user.
  return m_inputIsTerminal && !m_lines.TypedAheadLeft() ? InputPacing::kLive
                                                        : InputPacing::kTypedAhead;
}

void TerminalBackend::Wake() {
  const std::uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);  // a rung eventfd stays rung
}

InputState TerminalBackend::Input(std::string& cause) {
  if (m_lines.HasLine()) return InputState::kReady;
  if (TerminalLost()) {
    cause = "terminal lost";
    return InputState::kEnded;
  }
  if (m_lines.Ended()) {
    cause = "end of input";
    return InputState::kEnded;
  }
  return InputState::kNone;
}

void TerminalBackend::ForwardInput(DialogView& active) {
  static_cast<TerminalDialogView&>(active).Typed(m_lines.TakeLine());
}

bool TerminalBackend::TakeSignals(TerminalDialogView& active) {
  std::vector<int> arrived = m_signals.Take();
  {
    std::lock_guard<std::mutex> lock(m_signalsMutex);
    arrived.insert(arrived.end(), m_routedSignals.begin(), m_routedSignals.end());
    m_routedSignals.clear();
  }
  for (int signal : arrived) {
    if (signal == SIGHUP) {
      m_hungUp = true;
    } else if (signal == SIGINT && !active.Model().Ended()) {
      active.Interrupted();
    }
  }
  return !arrived.empty();
}

void TerminalBackend::Wait(DialogView& active, std::optional<TimerClock::time_point> deadline,
                           bool wantInput) {
  auto& view = static_cast<TerminalDialogView&>(active);
  // A signal that came meanwhile is taken first; the loop then looks at the dialog again.
  if (TakeSignals(view)) return;
  ShowPanelOf(&view);
  m_screen.Redraw();

  std::array<pollfd, 3> watched{};
  nfds_t count = 0;
  watched[count++] = {m_wake, POLLIN, 0};
  if (m_signals.Descriptor() >= 0) watched[count++] = {m_signals.Descriptor(), POLLIN, 0};
  const bool readInput = wantInput && m_lines.Open() && !m_hungUp && !m_lines.HasLine();
  const nfds_t input = count;
  if (readInput) watched[count++] = {m_lines.Descriptor(), POLLIN, 0};

  const int ready = ::poll(watched.data(), count, MillisecondsUntil(deadline));
  if (ready > 0) {
    if ((watched[0].revents & POLLIN) != 0) {
      std::uint64_t rung = 0;
      (void)!::read(m_wake, &rung, sizeof rung);
    }
    if (readInput) {
      const short events = watched[input].revents;
      if ((events & POLLNVAL) != 0) {
        m_lines.Close();
      } else if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
        m_lines.Read();
      }
    }
  }
  TakeSignals(view);
}

}  // namespace framework::terminal
