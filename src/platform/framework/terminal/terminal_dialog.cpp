#include "platform/framework/terminal/terminal_dialog.h"

#include <algorithm>
#include <cstdlib>

#include "platform/framework/terminal/terminal_backend.h"
#include "platform/framework/terminal/terminal_screen.h"
#include "platform/framework/terminal/terminal_text.h"
#include "platform/framework/terminal/typed_keys.h"
#include "platform/framework/ui_thread.h"

namespace framework::terminal {

namespace {

// Not on a terminal, a progress bar's position is printed when it has moved this far.
constexpr int kProgressStep = 5;
// The width of a panel printed as lines (not on a terminal).
constexpr std::size_t kLineWidth = 79;
// No timer fires more often (a period of 0 would keep the loop from sleeping).
constexpr UINT kShortestPeriodMs = 10;

}  // namespace

TerminalDialogView::TerminalDialogView(TerminalBackend& backend, const DialogTemplate& dialog,
                                       DialogEvents& events)
    : m_backend(backend),
      m_dialog(dialog),
      m_events(events),
      m_layout(dialog),
      m_states(InitialStates(dialog)) {
  for (std::size_t i = 0; i < m_dialog.controls.size(); ++i) {
    if (m_dialog.controls[i].kind == ControlKind::ProgressBar) {
      m_printedPercent[static_cast<int>(i)] = ProgressPercent(m_states[i]);
    }
  }
}

TerminalDialogView::~TerminalDialogView() {
  m_backend.Forget(*this);
}

TerminalScreen& TerminalDialogView::Screen() const {
  return m_backend.Screen();
}

int TerminalDialogView::IndexOf(int id) const {
  if (id == IDC_STATIC) return -1;
  for (std::size_t i = 0; i < m_dialog.controls.size(); ++i) {
    if (m_dialog.controls[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// --- DialogView --------------------------------------------------------------------------------

void TerminalDialogView::RunModal() {
  m_backend.RunModal(*this);
}

void TerminalDialogView::End(int result) {
  m_ended = true;
  m_result = result;
  m_timers.clear();
}

void TerminalDialogView::SetText(int id, const std::wstring& text) {
  const int index = IndexOf(id);
  if (index >= 0) m_states[index].text = text;
}

void TerminalDialogView::Enable(int id, bool enabled) {
  const int index = IndexOf(id);
  if (index < 0 || m_states[index].enabled == enabled) return;
  m_states[index].enabled = enabled;
  // A log or a script sees when a button can be pressed; a terminal sees it in the panel.
  const ControlTemplate& control = m_dialog.controls[index];
  const bool button =
      control.kind == ControlKind::PushButton || control.kind == ControlKind::DefPushButton;
  if (m_shown && button && (control.style & WS_VISIBLE) != 0 && !Screen().IsTerminal()) {
    Screen().Line(ButtonText(m_states[index].text, enabled));
  }
}

void TerminalDialogView::SetProgressRange(int id, int lower, int upper) {
  const int index = IndexOf(id);
  if (index < 0) return;
  m_states[index].lower = lower;
  m_states[index].upper = upper;
}

void TerminalDialogView::SetProgressPos(int id, int position) {
  const int index = IndexOf(id);
  if (index < 0) return;
  m_states[index].position = position;
  if (Screen().IsTerminal()) return;  // the panel's bar shows it
  int& printed = m_printedPercent[index];
  const int percent = ProgressPercent(m_states[index]);
  if (std::abs(percent - printed) < kProgressStep) return;
  printed = percent;
  Screen().Line(m_layout.ProgressLine(index, m_states));
}

void TerminalDialogView::Refreshed() {
  const int status = m_layout.StatusControl();
  if (status >= 0 && !m_states[status].text.empty()) {
    std::string line = TerminalText(m_states[status].text);
    if (!Screen().IsTerminal()) {
      const std::string marks = m_layout.CompactMarks(m_states);
      if (!marks.empty()) line += "  " + marks;
    }
    Screen().Line(line);
  }
  // A log or a script also sees the other texts that a refresh changed (the modem's version
  // found by discovery), each on a line of its own; a terminal sees them in the panel.
  for (std::size_t i = 0; i < m_dialog.controls.size(); ++i) {
    const int index = static_cast<int>(i);
    if (m_dialog.controls[i].kind != ControlKind::Edit || index == status || m_layout.IsMark(index))
      continue;
    const auto before = m_refreshedTexts.find(index);
    const bool changed = before != m_refreshedTexts.end() && before->second != m_states[i].text;
    m_refreshedTexts[index] = m_states[i].text;
    if (changed && !Screen().IsTerminal() && !m_states[i].text.empty())
      Screen().Line(TerminalText(m_states[i].text));
  }
}

void TerminalDialogView::StartTimer(UINT_PTR timerId, UINT periodMs) {
  const auto period = std::chrono::milliseconds(std::max(periodMs, kShortestPeriodMs));
  m_timers[timerId] = Timer{period, Clock::now() + period};
}

void TerminalDialogView::KillTimer(UINT_PTR timerId) {
  m_timers.erase(timerId);
}

// --- The modal loop's side ---------------------------------------------------------------------

void TerminalDialogView::Show() {
  m_shown = true;
  if (Screen().IsTerminal()) return;  // the loop draws the panel
  for (const std::string& line : Panel(kLineWidth)) Screen().Line(line);
  m_shownPanel = m_layout.Render(m_states, kLineWidth, false);
}

void TerminalDialogView::Leave() {
  if (Screen().IsTerminal()) return;
  // A log ends with what the dialog showed last, when it differs from what it showed first.
  const std::vector<std::string> last = Panel(kLineWidth);
  if (last == m_shownPanel) return;
  for (const std::string& line : last) Screen().Line(line);
}

std::vector<std::string> TerminalDialogView::Panel(std::size_t width) const {
  return m_layout.Render(m_states, width, !m_ended);
}

void TerminalDialogView::Typed(const std::string& line) {
  const TypedKey key = ReadTypedKey(line, m_dialog, m_states);
  switch (key.kind) {
    case TypedKey::Kind::Blank:
      return;
    case TypedKey::Kind::Unknown:
      Note("No key \"" + key.name + "\" here; keys: " + KeyList(m_dialog, m_states) + ".");
      return;
    case TypedKey::Kind::Escape:
      Take(IDCANCEL, "Cancel (Esc)");
      return;
    case TypedKey::Kind::Button:
      if (!HandlerRunning() && key.control >= 0 && !m_states[key.control].enabled) {
        Note(key.name + " is disabled now.");
        return;
      }
      Take(key.command, key.name);
      return;
  }
}

void TerminalDialogView::Interrupted() {
  if (HandlerRunning()) {
    Note("Ctrl-C ignored: the running operation must finish first.");
    return;
  }
  Take(IDCANCEL, "Cancel (Ctrl-C)");
}

void TerminalDialogView::NoMoreInput(const std::string& why) {
  if (m_ended) return;
  if (HandlerRunning()) {
    if (!m_endNoted) Note(why + ": Cancel once the running operation has finished.");
    m_endNoted = true;
    return;
  }
  if (!m_endCancelSent) {
    m_endCancelSent = true;
    Take(IDCANCEL, "Cancel (" + why + ")");
    return;
  }
  // Cancel was taken and the dialog goes on, but nobody can answer it any more.
  m_events.Abandon(IDCANCEL);
}

void TerminalDialogView::Close() {
  if (!m_ended) m_events.Abandon(IDCANCEL);
}

void TerminalDialogView::Take(int command, const std::string& name) {
  if (HandlerRunning() || !m_events.Command(command)) {
    Note("Busy: the running operation must finish first; " + name + " not taken.");
    return;
  }
  Screen().Line("> " + name);
}

void TerminalDialogView::Note(const std::string& text) {
  Screen().Line(text);
}

bool TerminalDialogView::WaitsForUser() const {
  return !m_ended && !HandlerRunning() && m_timers.empty();
}

void TerminalDialogView::FireTimers(Clock::time_point now) {
  std::vector<UINT_PTR> due;
  for (const auto& [id, timer] : m_timers) {
    if (timer.due <= now) due.push_back(id);
  }
  for (UINT_PTR id : due) {
    // An earlier tick's handler may have killed or restarted it.
    auto found = m_timers.find(id);
    if (m_ended || found == m_timers.end() || found->second.due > now) continue;
    found->second.due = now + found->second.period;
    m_events.Tick(id);  // not taken while a handler runs: the next period tries again
  }
}

std::optional<TerminalDialogView::Clock::time_point> TerminalDialogView::NextTimer() const {
  std::optional<Clock::time_point> next;
  for (const auto& [id, timer] : m_timers) {
    if (!next || timer.due < *next) next = timer.due;
  }
  return next;
}

std::string TerminalDialogView::Summary() const {
  const int status = m_layout.StatusControl();
  std::string summary = TerminalText(m_dialog.caption) + ": the terminal was lost; ";
  summary += status >= 0 ? "last status \"" + TerminalText(m_states[status].text) + "\""
                         : std::string("no status line");
  return summary + ", ended with " + std::to_string(m_result);
}

}  // namespace framework::terminal
