/*
 * Turns an AT+GSN answer into a bare serial and compares two serials. FromReply takes off line
 * endings, a label and a hex marker, then rejects text that is empty, too long or not printable;
 * Same matches two known serials whatever their letter case.
 */
#include "link/serial_number.h"

#include <cstring>
#include <string_view>

namespace serialno {
namespace {

// Lowers only ASCII A to Z; every other byte, including non-ASCII ones, compares as it stands.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Takes `prefix` off the front of `text` when it stands there in any letter case.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

bool Surrounding(char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

}  // namespace

std::string FromReply(const char* reply) {
  if (reply == nullptr) return "";
  std::string_view text(reply, std::strlen(reply));
  while (!text.empty() && Surrounding(text.front())) text.remove_prefix(1);
  while (!text.empty() && Surrounding(text.back())) text.remove_suffix(1);
  // Trimming runs first so that the label stands at the front: once its line endings are gone,
  // "+GSN: 0x1A2B" loses the label and the space here and the "0x" below, which leaves "1A2B".
  if (TakePrefix(text, "+GSN:")) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  TakePrefix(text, "0x");
  if (text.empty() || text.size() > kMaxLength) return "";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return "";  // a control byte, or not ASCII at all
  }
  return std::string(text);
}

bool Same(const std::string& a, const std::string& b) {
  // The emptiness test keeps two unknown serials from matching each other.
  if (a.empty() || b.empty() || a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace serialno
