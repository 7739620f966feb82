// What a line the user typed means in a dialog: Escape (the line holds an ESC), a button (the
// line is the start of the button's text, in any case: "d" or "down" for Download; the
// caption's OK button answers to "o" when the dialog has one, and Cancel to "c" where no button
// does), nothing (a blank line), or a key that names nothing here.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/dialog_template.h"
#include "platform/framework/terminal/panel_layout.h"

namespace framework::terminal {

struct TypedKey {
  enum class Kind { Blank, Escape, Button, Unknown };

  Kind kind = Kind::Blank;
  int command = 0;   // Button: the command it sends
  int control = -1;  // Button: its index in the template; -1 for the caption's OK button
  std::string name;  // Button: its text; Unknown: what was typed, made harmless
};

TypedKey ReadTypedKey(const std::string& line, const DialogTemplate& dialog,
                      const std::vector<ControlState>& states);

// What the user is told of a command given by a key named `name` ("Download", "Cancel (Esc)"):
// why it waits or was refused; "" when it was taken or there is nothing to tell.
std::string OutcomeNote(CommandOutcome outcome, const std::string& name);
// A key's command that waited for a handler and was dropped: its button was disabled by then.
std::string DroppedNote(const std::string& name);
// The input has ended (`cause`) while a handler runs.
std::string CancelWaitsNote(const std::string& cause);

// The keys the dialog answers to now: "a Accept, c Cancel, Esc Cancel"; "d Download, o OK, c or
// Esc Cancel".
std::string KeyList(const DialogTemplate& dialog, const std::vector<ControlState>& states);

}  // namespace framework::terminal
