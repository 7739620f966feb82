// Text for the terminal: the dialogs' wide texts as UTF-8 with every control character made
// harmless, and cutting a line to a number of columns.
#pragma once

#include <cstddef>
#include <string>

namespace framework::terminal {

// `text` as UTF-8. A control character (an escape or a bell from a modem's reply would act on
// the terminal) and anything that is no character becomes '?'.
std::string TerminalText(const std::wstring& text);

// The columns `text` (UTF-8) takes: one a character.
std::size_t Columns(const std::string& text);

// The first `columns` characters of `text` (UTF-8).
std::string CutToColumns(const std::string& text, std::size_t columns);

}  // namespace framework::terminal
