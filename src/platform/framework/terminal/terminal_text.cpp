/*
 * Turns dialogs' wide text into UTF-8 for a terminal, with control characters and non-characters
 * replaced by '?'. It also measures or cuts UTF-8 lines at one column per code point, found by
 * skipping continuation bytes.
 */
#include "platform/framework/terminal/terminal_text.h"

namespace framework::terminal {

namespace {

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

bool IsCharacter(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Callers pass at most 0x10FFFF. For example U+00E9 takes the two-byte branch and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool StartsCharacter(char byte) {
  // False only for continuation bytes of the form 10xxxxxx, so each code point is counted once, at
  // its lead byte.
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

std::string TerminalText(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    AppendUtf8(out, IsControl(c) || !IsCharacter(c) ? U'?' : c);
  }
  return out;
}

std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (char byte : text) {
    if (StartsCharacter(byte)) ++columns;
  }
  return columns;
}

std::string CutToColumns(const std::string& text, std::size_t columns) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!StartsCharacter(text[i])) continue;
    // Stops at the lead byte that follows the first `columns` characters, so "aé" cut to 1 gives
    // "a". A text with fewer characters comes back whole.
    if (seen == columns) return text.substr(0, i);
    ++seen;
  }
  return text;
}

}  // namespace framework::terminal
