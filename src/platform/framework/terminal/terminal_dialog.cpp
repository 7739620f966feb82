#include "platform/framework/terminal/terminal_dialog.h"

#include <cstdlib>

#include "platform/framework/terminal/terminal_backend.h"
#include "platform/framework/terminal/terminal_screen.h"
#include "platform/framework/terminal/terminal_text.h"
#include "platform/framework/terminal/typed_keys.h"

namespace framework::terminal {

namespace {

// Not on a terminal, a progress bar's position is printed when it has moved this far.
constexpr int kProgressStep = 5;
// The width of a panel printed as lines (not on a terminal).
constexpr std::size_t kLineWidth = 79;

}  // namespace

TerminalDialogView::TerminalDialogView(TerminalBackend& backend, DialogModel& model)
    : m_backend(backend), m_model(model), m_layout(model.Template()) {}

TerminalDialogView::~TerminalDialogView() {
  m_backend.Forget(*this);
}

TerminalScreen& TerminalDialogView::Screen() const {
  return m_backend.Screen();
}

int TerminalDialogView::IndexOf(int id) const {
  if (id == IDC_STATIC) return -1;
  const auto& controls = m_model.Template().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

std::string TerminalDialogView::NameOf(int id) const {
  const int index = IndexOf(id);
  if (index >= 0) return ButtonName(States()[index].text);
  return id == IDOK ? "OK" : id == IDCANCEL ? "Cancel" : std::to_string(id);
}

// --- DialogView --------------------------------------------------------------------------------

void TerminalDialogView::End(int /*result*/) {}

void TerminalDialogView::Enable(int id, bool enabled) {
  const int index = IndexOf(id);
  // A log or a script sees when a button can be pressed; a terminal sees it in the panel, and
  // so does a log for the changes before the dialog shows.
  if (index < 0 || !m_shown || Screen().IsTerminal()) return;
  const auto printed = m_printedEnabled.find(index);
  if (printed == m_printedEnabled.end() || printed->second == enabled) return;
  printed->second = enabled;
  Screen().Line(ButtonText(States()[index].text, enabled));
}

void TerminalDialogView::SetProgressPos(int id, int /*position*/) {
  const int index = IndexOf(id);
  // The panel's bar shows it on a terminal, and in a log when the dialog shows.
  if (index < 0 || !m_shown || Screen().IsTerminal()) return;
  int& printed = m_printedPercent[index];
  const int percent = ProgressPercent(States()[index]);
  if (std::abs(percent - printed) < kProgressStep) return;
  printed = percent;
  Screen().Line(m_layout.ProgressLine(index, States()));
}

void TerminalDialogView::Refreshed() {
  // Before the dialog shows, its panel will show what a refresh set.
  if (!m_shown) return;
  // The status line, when a refresh changed what it shows.
  const std::string line = StatusLine();
  if (line != m_printedStatus) {
    m_printedStatus = line;
    if (!line.empty()) Screen().Line(line);
  }
  // A log or a script also sees the other texts that a refresh changed (the modem's version
  // found by discovery), each on a line of its own; a terminal sees them in the panel.
  if (Screen().IsTerminal()) return;
  for (auto& [index, printed] : m_printedTexts) {
    const std::wstring& text = States()[index].text;
    if (text == printed) continue;
    printed = text;
    if (!text.empty()) Screen().Line(TerminalText(text));
  }
}

void TerminalDialogView::QueuedCommandDone(int id, CommandOutcome outcome) {
  if (outcome == CommandOutcome::kTaken) {
    Screen().Line("> " + NameOf(id));
  } else if (outcome == CommandOutcome::kDisabled) {
    Note(DroppedNote(NameOf(id)));
  }
}

std::string TerminalDialogView::StatusLine() const {
  const int status = m_layout.StatusControl();
  if (status < 0 || States()[status].text.empty()) return {};
  std::string line = TerminalText(States()[status].text);
  if (!Screen().IsTerminal()) {
    const std::string marks = m_layout.CompactMarks(States());
    if (!marks.empty()) line += "  " + marks;
  }
  return line;
}

// --- The modal loop's side ---------------------------------------------------------------------

void TerminalDialogView::Show() {
  m_backend.ShowPanelOf(this);
  m_shown = true;
  m_printedStatus = StatusLine();
  // What a log is told from now on is what changes after the panel.
  const auto& controls = m_model.Template().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const int index = static_cast<int>(i);
    if (IsVisibleButton(controls[i])) {
      m_printedEnabled[index] = States()[i].enabled;
    } else if (controls[i].kind == ControlKind::ProgressBar) {
      m_printedPercent[index] = ProgressPercent(States()[i]);
    } else if (controls[i].kind == ControlKind::Edit && index != m_layout.StatusControl() &&
               !m_layout.IsMark(index)) {
      m_printedTexts[index] = States()[i].text;
    }
  }
  if (!Screen().IsTerminal()) {
    for (const std::string& line : Panel(kLineWidth)) Screen().Line(line);
    m_shownPanel = m_layout.Render(States(), kLineWidth, false);
  }
  Screen().Redraw();
}

void TerminalDialogView::Hide() {
  Screen().Redraw();
  m_backend.ShowPanelOf(nullptr);
  if (Screen().IsTerminal()) return;
  // A log ends with what the dialog showed last, when it differs from what it showed first.
  const std::vector<std::string> last = Panel(kLineWidth);
  if (last == m_shownPanel) return;
  for (const std::string& line : last) Screen().Line(line);
}

std::vector<std::string> TerminalDialogView::Panel(std::size_t width) const {
  return m_layout.Render(States(), width, !m_model.Ended());
}

void TerminalDialogView::Typed(const std::string& line) {
  const TypedKey key = ReadTypedKey(line, m_model.Template(), States());
  switch (key.kind) {
    case TypedKey::Kind::Blank:
      return;
    case TypedKey::Kind::Unknown:
      Note("No key \"" + key.name + "\" here; keys: " + KeyList(m_model.Template(), States()) +
           ".");
      return;
    case TypedKey::Kind::Escape:
      Take(IDCANCEL, "Cancel (Esc)");
      return;
    case TypedKey::Kind::Button:
      Take(key.command, key.name);
      return;
  }
}

void TerminalDialogView::Interrupted() {
  const CommandOutcome outcome = m_model.Command(IDCANCEL);
  if (outcome == CommandOutcome::kBusy) {
    Note("Ctrl-C ignored: the running operation must finish first.");
    return;
  }
  Told(outcome, "Cancel (Ctrl-C)");
}

void TerminalDialogView::CommandGiven(int id, const std::string& cause, CommandOutcome outcome) {
  Told(outcome, (id == IDCANCEL ? std::string("Cancel") : NameOf(id)) + " (" + cause + ")");
}

void TerminalDialogView::CancelWaits(const std::string& cause) {
  Note(CancelWaitsNote(cause));
}

void TerminalDialogView::Take(int command, const std::string& name) {
  Told(m_model.Command(command), name);
}

void TerminalDialogView::Told(CommandOutcome outcome, const std::string& name) {
  if (outcome == CommandOutcome::kTaken) {
    Screen().Line("> " + name);
    return;
  }
  const std::string note = OutcomeNote(outcome, name);
  if (!note.empty()) Note(note);
}

void TerminalDialogView::Note(const std::string& text) {
  Screen().Line(text);
}

std::string TerminalDialogView::Summary() const {
  const int status = m_layout.StatusControl();
  std::string summary = TerminalText(m_model.Template().caption) + ": the terminal was lost; ";
  summary += status >= 0 ? "last status \"" + TerminalText(States()[status].text) + "\""
                         : std::string("no status line");
  return summary + ", ended with " + std::to_string(m_model.Result());
}

}  // namespace framework::terminal
