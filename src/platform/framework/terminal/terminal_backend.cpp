#include "platform/framework/terminal/terminal_backend.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <syslog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include "platform/framework/terminal/terminal_dialog.h"
#include "platform/framework/ui_thread.h"
#include "platform/linux/linux_backend.h"

namespace framework::terminal {

namespace {

int MillisecondsUntil(TimerClock::time_point when) {
  const auto left = when - TimerClock::now();
  if (left <= TimerClock::duration::zero()) return 0;
  // Rounded up: waking before the timer is due would only mean waking again.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 24LL * 60 * 60 * 1000));
}

}  // namespace

void WriteLostTerminalLog(const std::string& text) {
  openlog("vkm310-loader", LOG_PID, LOG_USER);
  syslog(LOG_NOTICE, "%s", text.c_str());
}

TerminalBackend::TerminalBackend(int input, int output, LostTerminalLog lostLog)
    : m_input(input),
      m_inputIsTerminal(input >= 0 && ::isatty(input) == 1),
      m_lines(input),
      m_screen(output),
      m_lostLog(std::move(lostLog)) {
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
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
  if (m_signallingMachine != nullptr) m_signallingMachine->SetStopSignalFrontEnd(nullptr);
  if (m_echoTurnedOff) ::tcsetattr(m_input, TCSANOW, &m_savedTerminal);
  if (m_wake >= 0) ::close(m_wake);
}

bool TerminalBackend::RouteStopSignals(platform::Backend& machine) {
  auto* linuxMachine = dynamic_cast<platform::linux_backend::LinuxBackend*>(&machine);
  if (linuxMachine == nullptr || !linuxMachine->SetStopSignalFrontEnd(this)) return false;
  m_signallingMachine = linuxMachine;
  return true;
}

std::unique_ptr<DialogView> TerminalBackend::CreateView(DialogModel& dialog) {
  auto view = std::make_unique<TerminalDialogView>(*this, dialog);
  m_views.push_back(view.get());
  return view;
}

void TerminalBackend::PostToUiThread(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(m_postedMutex);
    m_posted.push_back(std::move(call));
  }
  const std::uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);  // a rung eventfd stays rung
}

void TerminalBackend::Beep(UINT /*type*/) {
  m_screen.Bell();
}

void TerminalBackend::HandlerFinished() {
  if (!m_running.empty()) TakeInput(*m_running.back());
}

void TerminalBackend::OnUiThread(std::function<void()> operation) {
  if (OnHandlerThread()) {
    CallOnUiThread(operation);
  } else {
    PostToUiThread(std::move(operation));
  }
}

// --- The stop signals' front-end ---------------------------------------------------------------

bool TerminalBackend::Take(int signal) {
  if (signal != SIGINT && signal != SIGHUP) return false;
  {
    std::lock_guard<std::mutex> lock(m_postedMutex);
    m_routedSignals.push_back(signal);
  }
  const std::uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);  // a rung eventfd stays rung
  return true;
}

void TerminalBackend::Note(const std::string& text) {
  OnUiThread([this, text] { m_screen.Line(text); });
}

void TerminalBackend::CloseDialogs() {
  OnUiThread([this] {
    // Innermost first; each loop ends as it looks again.
    const std::vector<TerminalDialogView*> running = m_running;
    for (auto view = running.rbegin(); view != running.rend(); ++view) (*view)->Close();
  });
}

void TerminalBackend::Restore() {
  // Set once, before any signal could arrive: safe to read from the signals' thread.
  if (m_echoTurnedOff) ::tcsetattr(m_input, TCSANOW, &m_savedTerminal);
}

bool TerminalBackend::TerminalLost() const {
  return m_hungUp || m_lines.Failed() || m_screen.Lost();
}

void TerminalBackend::Forget(TerminalDialogView& view) {
  std::erase(m_views, &view);
  std::erase(m_running, &view);
  if (TerminalLost() && m_lostLog) m_lostLog(view.Summary());
}

void TerminalBackend::ShowPanelOf(TerminalDialogView* view) {
  if (view == nullptr) {
    m_screen.SetPanel(nullptr);
    return;
  }
  m_screen.SetPanel([view](std::size_t width) { return view->Panel(width); });
}

// --- The modal loop ----------------------------------------------------------------------------

void TerminalBackend::RunModal(TerminalDialogView& view) {
  m_running.push_back(&view);
  ShowPanelOf(&view);
  view.Show();
  m_screen.Redraw();
  while (!view.Ended()) {
    RunPosted();
    if (!view.Ended()) TakeSignals(view);
    if (!view.Ended()) TakeInput(view);
    if (!view.Ended()) FireTimers();
    if (view.Ended()) break;
    m_screen.Redraw();
    Wait(view);
  }
  m_screen.Redraw();
  view.Leave();
  std::erase(m_running, &view);
  ShowPanelOf(m_running.empty() ? nullptr : m_running.back());
}

void TerminalBackend::RunPosted() {
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(m_postedMutex);
      if (m_posted.empty()) return;
      call = std::move(m_posted.front());
      m_posted.pop_front();
    }
    call();
  }
}

void TerminalBackend::TakeSignals(TerminalDialogView& view) {
  std::vector<int> arrived = m_signals.Take();
  {
    std::lock_guard<std::mutex> lock(m_postedMutex);
    arrived.insert(arrived.end(), m_routedSignals.begin(), m_routedSignals.end());
    m_routedSignals.clear();
  }
  for (int signal : arrived) {
    if (signal == SIGHUP) {
      m_hungUp = true;
    } else if (signal == SIGINT && !view.Ended()) {
      view.Interrupted();
    }
  }
}

void TerminalBackend::TakeInput(TerminalDialogView& view) {
  // A terminal's keys are taken (or refused, with a note) as they come; a script's lines wait
  // until the dialog waits for its user.
  while (m_lines.HasLine() && !view.Ended() && (m_inputIsTerminal || view.WaitsForUser())) {
    view.Typed(m_lines.TakeLine());
  }
  if (view.Ended()) return;
  if (TerminalLost()) {
    view.NoMoreInput("terminal lost");
  } else if (m_lines.Ended()) {
    view.NoMoreInput("end of input");
  }
}

void TerminalBackend::FireTimers() {
  const auto now = TimerClock::now();
  // A tick may run a handler inline that makes or ends dialogs: go by a copy, and skip views
  // that have gone meanwhile.
  const std::vector<TerminalDialogView*> views = m_views;
  for (TerminalDialogView* view : views) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) continue;
    view->Model().FireTimers(now);
  }
}

void TerminalBackend::Wait(TerminalDialogView& view) {
  std::array<pollfd, 3> watched{};
  nfds_t count = 0;
  watched[count++] = {m_wake, POLLIN, 0};
  if (m_signals.Descriptor() >= 0) watched[count++] = {m_signals.Descriptor(), POLLIN, 0};
  const bool wantInput = m_lines.Open() && !m_hungUp && !m_lines.HasLine() &&
                         (m_inputIsTerminal || view.WaitsForUser());
  const nfds_t input = count;
  if (wantInput) watched[count++] = {m_lines.Descriptor(), POLLIN, 0};

  int timeout = -1;
  for (TerminalDialogView* each : m_views) {
    if (auto next = each->Model().NextTimer()) {
      const int ms = MillisecondsUntil(*next);
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
  }

  const int ready = ::poll(watched.data(), count, timeout);
  if (ready <= 0) return;  // a time-out, or a signal (its byte waits in the pipe)
  if ((watched[0].revents & POLLIN) != 0) {
    std::uint64_t rung = 0;
    (void)!::read(m_wake, &rung, sizeof rung);
  }
  if (wantInput) {
    const short events = watched[input].revents;
    if ((events & POLLNVAL) != 0) {
      m_lines.Close();
    } else if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
      m_lines.Read();
    }
  }
}

}  // namespace framework::terminal
