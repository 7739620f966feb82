#include "platform/framework/cstring.h"

#include <array>
#include <cstdarg>
#include <cwchar>

namespace {

// The dialogs' formats follow the handheld's convention: in a wide format %s and %c take wide
// arguments and %hs and %hc 8-bit ones. The C library reads %s and %c as 8-bit and %ls and %lc
// as wide, so the conversions are rewritten before formatting.
std::wstring ToLibraryFormat(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p != L'\0'; ++p) {
    out += *p;
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') {
      out += *p;
      continue;
    }
    // Flags, width and precision.
    while (*p != L'\0' && std::wcschr(L"-+ #0123456789.*", *p) != nullptr) out += *p++;
    std::wstring length;
    while (*p != L'\0' && std::wcschr(L"hlLqjzt", *p) != nullptr) length += *p++;
    if (*p == L'\0') break;
    if (*p == L's' || *p == L'c') {
      if (length == L"h") {
        length.clear();  // 8-bit argument
      } else if (length.empty()) {
        length = L"l";  // wide argument
      }
    }
    out += length;
    out += *p;
  }
  return out;
}

}  // namespace

void CString::Format(const wchar_t* format, ...) {
  if (format == nullptr) {
    m_text.clear();
    return;
  }
  const std::wstring libraryFormat = ToLibraryFormat(format);
  std::array<wchar_t, kFormatCapacity> buffer{};
  va_list args;
  va_start(args, format);
  // On a result longer than the buffer the C library fills it without a terminator and
  // reports an error; the last element ends the text either way.
  std::vswprintf(buffer.data(), buffer.size(), libraryFormat.c_str(), args);
  va_end(args);
  buffer.back() = L'\0';
  m_text.assign(buffer.data());
}
