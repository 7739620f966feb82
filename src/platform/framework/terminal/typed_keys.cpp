/*
 * Interprets a line typed at a terminal against a dialog's visible buttons, and words the key list
 * and the command notes shown around it. ReadTypedKey tries the trimmed, lower-cased line as a
 * prefix of each button's text, then of "ok", then of "cancel". Both dialog functions read
 * `states` index for index with the template's controls.
 */
#include "platform/framework/terminal/typed_keys.h"

#include <cctype>

#include "platform/framework/terminal/terminal_text.h"

namespace framework::terminal {

namespace {

constexpr char kEscape = '\x1b';

// The button's text as the user types it: without mnemonic markers or leading blanks, in lower
// case (letters beyond ASCII stay as they are and match only themselves).
std::string Typeable(const std::wstring& text) {
  // "&Download" gives "download". Spaces are dropped only at the start, and each character from
  // 0x80 up becomes one 0x7F byte, which no UTF-8 byte of typed input equals.
  std::string typeable;
  for (wchar_t c : text) {
    if (c == L'&' || (c == L' ' && typeable.empty())) continue;
    typeable += c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '\x7f';
  }
  return typeable;
}

std::string Trimmed(const std::string& line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  std::string trimmed;
  for (std::size_t i = begin; i < end; ++i) {
    trimmed += static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
  }
  return trimmed;
}

}  // namespace

TypedKey ReadTypedKey(const std::string& line, const DialogTemplate& dialog,
                      const std::vector<ControlState>& states) {
  TypedKey key;
  // An ESC byte anywhere in the line means Escape, whatever else the line holds.
  if (line.find(kEscape) != std::string::npos) {
    key.kind = TypedKey::Kind::Escape;
    key.command = IDCANCEL;
    return key;
  }
  const std::string typed = Trimmed(line);
  if (typed.empty()) return key;

  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const ControlTemplate& control = dialog.controls[i];
    if (!IsVisibleButton(control)) continue;
    // Prefix test: "down" matches "download", but a button text shorter than the line never
    // matches. The first visible button in template order wins, so a button whose text starts with
    // "c" takes "c" before Cancel does.
    if (Typeable(states[i].text).compare(0, typed.size(), typed) != 0) continue;
    key.kind = TypedKey::Kind::Button;
    key.command = control.id;
    key.control = static_cast<int>(i);
    key.name = ButtonName(states[i].text);
    return key;
  }
  // Reached only when no button matched, and control stays -1 for this button.
  if (CloseCommand(dialog) == IDOK && std::string("ok").compare(0, typed.size(), typed) == 0) {
    key.kind = TypedKey::Kind::Button;
    key.command = IDOK;
    key.name = "OK";
    return key;
  }
  // Cancel answers to its letter too where no button does (the main dialog has no Cancel
  // button, and a program answers "c" to a modem that needs no update).
  if (std::string("cancel").compare(0, typed.size(), typed) == 0) {
    key.kind = TypedKey::Kind::Button;
    key.command = IDCANCEL;
    key.name = "Cancel";
    return key;
  }
  key.kind = TypedKey::Kind::Unknown;
  // Each byte widens to one wide character, so a bell or other control byte shows as '?'.
  key.name = TerminalText(std::wstring(typed.begin(), typed.end()));
  return key;
}

std::string KeyList(const DialogTemplate& dialog, const std::vector<ControlState>& states) {
  std::string list;
  bool cancelKey = false;  // a button answers to "c"
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    if (!IsVisibleButton(dialog.controls[i])) continue;
    const char key = ButtonKey(states[i].text);
    // Records whether "c" already belongs to a button, so that the last entry then offers only Esc
    // for Cancel.
    cancelKey = cancelKey || key == 'c';
    list += std::string(1, key) + " " + ButtonName(states[i].text) + ", ";
  }
  if (CloseCommand(dialog) == IDOK) list += "o OK, ";
  return list + (cancelKey ? "Esc Cancel" : "c or Esc Cancel");
}

std::string OutcomeNote(CommandOutcome outcome, const std::string& name) {
  switch (outcome) {
    case CommandOutcome::kQueued:
      return name + " waits for the running operation: taken once it has finished, if " + name +
             " is enabled then.";
    case CommandOutcome::kDisabled:
      return name + " is disabled now.";
    case CommandOutcome::kBusy:
      return "Busy: the running operation must finish first; " + name + " not taken.";
    case CommandOutcome::kTaken:
    case CommandOutcome::kEnded:
    case CommandOutcome::kNoTimer:
      break;
  }
  // kTaken, kEnded and kNoTimer give an empty note.
  return {};
}

std::string DroppedNote(const std::string& name) {
  return name + " not taken: it was disabled when the running operation had finished.";
}

std::string CancelWaitsNote(const std::string& cause) {
  return cause + ": Cancel once the running operation has finished.";
}

}  // namespace framework::terminal
