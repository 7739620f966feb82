/*
 * Reports one dialog to a program as JSON events and turns the program's typed lines into
 * commands. Show records the last-told value of each visible button, progress bar and other text,
 * writes the dialog event with its keys, then calls Refreshed. After that, Enable, the progress
 * setters and Refreshed write an event only when a value differs from the one last told. Nothing
 * is written before Show, and End stays silent for a dialog that was never shown. Typed lines go
 * through the terminal front-end's key reader, and command outcomes come back as notes.
 */
#include "platform/framework/json/json_dialog.h"

#include "platform/framework/json/json_backend.h"
#include "platform/framework/terminal/panel_layout.h"
#include "platform/framework/terminal/terminal_text.h"
#include "platform/framework/terminal/typed_keys.h"

namespace framework::json {

namespace {

using terminal::ButtonKey;
using terminal::ButtonName;
using terminal::IsVisibleButton;
using terminal::ProgressPercent;
using terminal::TerminalText;

// A text another control shows, as a program may want it (the modem's version): an edit or a
// static text of its own id that is neither the status line nor a mark.
bool IsOtherText(const ControlTemplate& control) {
  return (control.kind == ControlKind::Edit || control.kind == ControlKind::StaticText) &&
         control.id != IDC_STATIC && control.role == ControlRole::kNone;
}

}  // namespace

JsonDialogView::JsonDialogView(JsonBackend& backend, DialogModel& model)
    : m_backend(backend), m_model(model) {}

// The returned index is a template position, which also indexes the model's control states.
// IDC_STATIC gives -1 because several controls may share it.
int JsonDialogView::IndexOf(int id) const {
  if (id == IDC_STATIC) return -1;
  const auto& controls = m_model.Template().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

std::string JsonDialogView::Status() const {
  const auto& controls = m_model.Template().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // Only the first control with the status role counts; without one the status is empty.
    if (controls[i].role == ControlRole::kStatus) return TerminalText(m_model.Controls()[i].text);
  }
  return {};
}

std::string JsonDialogView::Marks() const {
  std::string marks;
  const auto& controls = m_model.Template().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].role != ControlRole::kStepMark) continue;
    const std::string text = TerminalText(m_model.Controls()[i].text);
    // Example: marks showing V, nothing and nothing give "V..", so an empty mark still takes its
    // place.
    marks += text.empty() ? "." : text;
  }
  return marks;
}

void JsonDialogView::Show() {
  m_shown = true;
  const DialogTemplate& dialog = m_model.Template();
  nlohmann::ordered_json keys = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const ControlTemplate& control = dialog.controls[i];
    const ControlState& state = m_model.Controls()[i];
    const int index = static_cast<int>(i);
    // The last-told maps are filled only here, so later changes are reported only for controls
    // recorded at Show.
    if (IsVisibleButton(control)) {
      m_enabled[index] = state.enabled;
      keys.push_back({{"key", std::string(1, ButtonKey(state.text))},
                      {"button", ButtonName(state.text)},
                      {"enabled", state.enabled}});
    } else if (control.kind == ControlKind::ProgressBar) {
      m_percent[index] = ProgressPercent(state);
    } else if (IsOtherText(control)) {
      m_texts[index] = state.text;
    }
  }
  // A caption OK button has no control of its own, so its key "o" is added by hand and is always
  // listed as enabled.
  if (CloseCommand(dialog) == IDOK)
    keys.push_back({{"key", "o"}, {"button", "OK"}, {"enabled", true}});
  m_backend.Events().Write("dialog", {{"dialog", m_backend.NameOf(dialog)},
                                      {"caption", TerminalText(dialog.caption)},
                                      {"keys", keys}});
  // Status and steps events follow the dialog event when they differ from what was last told.
  // Other texts were just recorded, so they are not repeated.
  Refreshed();
}

void JsonDialogView::End(int result) {
  if (!m_shown) return;  // ended in its initialisation: a program never saw it
  m_backend.Events().Write("ended",
                           {{"dialog", m_backend.NameOf(m_model.Template())}, {"result", result}});
}

void JsonDialogView::Enable(int id, bool enabled) {
  const int index = IndexOf(id);
  if (index < 0 || !m_shown) return;
  const auto told = m_enabled.find(index);
  // Only buttons recorded at Show are reported, and an unchanged state writes nothing, so repeated
  // calls produce one event.
  if (told == m_enabled.end() || told->second == enabled) return;
  told->second = enabled;
  // The key and name are taken from the button's text as it is now.
  const std::wstring& text = m_model.Controls()[index].text;
  m_backend.Events().Write("button", {{"key", std::string(1, ButtonKey(text))},
                                      {"button", ButtonName(text)},
                                      {"enabled", enabled}});
}

void JsonDialogView::SetProgressRange(int id, int /*lower*/, int /*upper*/) {
  // Range and position go unused: Progress reads the percentage back from the model's state of
  // that control.
  Progress(IndexOf(id));
}

void JsonDialogView::SetProgressPos(int id, int /*position*/) {
  Progress(IndexOf(id));
}

void JsonDialogView::Progress(int index) {
  if (index < 0 || !m_shown) return;
  const auto told = m_percent.find(index);
  if (told == m_percent.end()) return;
  const int percent = ProgressPercent(m_model.Controls()[index]);
  // Only a change of the whole percentage is written, so several positions that give the same
  // percentage produce one event.
  if (percent == told->second) return;
  told->second = percent;
  m_backend.Events().Write("progress", {{"percent", percent}});
}

void JsonDialogView::Refreshed() {
  if (!m_shown) return;
  const std::string status = Status();
  if (status != m_status) {
    m_status = status;
    // The backend keeps this copy, even an empty one, for the status field of the final result
    // event.
    m_backend.StatusShown(status);
    m_backend.Events().Write("status", {{"text", status}});
  }
  const std::string marks = Marks();
  if (marks != m_marks) {
    m_marks = marks;
    m_backend.Events().Write("steps", {{"marks", marks}});
  }
  // Each text is compared as wide text with its last-told value, so only texts changed since the
  // last refresh are written.
  for (auto& [index, told] : m_texts) {
    const std::wstring& text = m_model.Controls()[index].text;
    if (text == told) continue;
    told = text;
    m_backend.Events().Write("text", {{"text", TerminalText(text)}});
  }
}

void JsonDialogView::Typed(const std::string& line) {
  const DialogTemplate& dialog = m_model.Template();
  const terminal::TypedKey key = terminal::ReadTypedKey(line, dialog, m_model.Controls());
  switch (key.kind) {
    case terminal::TypedKey::Kind::Blank:
      return;
    // An unknown key is refused with a note that lists this dialog's keys, and the dialog goes on.
    case terminal::TypedKey::Kind::Unknown:
      Note("No key \"" + key.name +
           "\" here; keys: " + terminal::KeyList(dialog, m_model.Controls()) + ".");
      return;
    case terminal::TypedKey::Kind::Escape:
      // Escape always asks for IDCANCEL, even when the close button sends IDOK.
      Told(m_model.Command(IDCANCEL), "Cancel (Esc)");
      return;
    case terminal::TypedKey::Kind::Button:
      Told(m_model.Command(key.command), key.name);
      return;
  }
}

void JsonDialogView::QueuedCommandDone(int id, CommandOutcome outcome) {
  const int index = IndexOf(id);
  // An id with no control in this template is named by its number.
  const std::string name =
      index >= 0 ? ButtonName(m_model.Controls()[index].text) : std::to_string(id);
  // Only the disabled outcome is noted here; any other outcome of a queued command writes nothing.
  if (outcome == CommandOutcome::kDisabled) {
    Note(terminal::DroppedNote(name));
  }
}

void JsonDialogView::CommandGiven(int /*id*/, const std::string& cause, CommandOutcome outcome) {
  // The id is not used, so the name is always Cancel with its cause: a cause of "end of input"
  // gives "Cancel (end of input)".
  Told(outcome, "Cancel (" + cause + ")");
}

void JsonDialogView::CancelWaits(const std::string& cause) {
  Note(terminal::CancelWaitsNote(cause));
}

void JsonDialogView::Told(CommandOutcome outcome, const std::string& name) {
  const std::string note = terminal::OutcomeNote(outcome, name);
  // OutcomeNote gives empty text for an outcome that needs no note, and then no event is written.
  if (!note.empty()) Note(note);
}

void JsonDialogView::Note(const std::string& text) {
  m_backend.Events().Write("note", {{"text", text}});
}

}  // namespace framework::json
