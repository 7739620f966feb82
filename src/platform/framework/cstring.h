// CString: the dialogs' wide text. Holds its characters in a std::wstring; Format is bounded.
#pragma once

#include <string>

#include "platform/win_types.h"

class CString {
 public:
  // The most characters one Format produces; longer results are cut to it.
  static constexpr int kFormatCapacity = 1024;

  CString() = default;
  CString(const wchar_t* text) : m_text(text != nullptr ? text : L"") {}  // NOLINT: implicit
  CString(const std::wstring& text) : m_text(text) {}                     // NOLINT: implicit

  CString& operator=(const wchar_t* text) {
    m_text = text != nullptr ? text : L"";
    return *this;
  }
  CString& operator=(const std::wstring& text) {
    m_text = text;
    return *this;
  }
  CString& operator+=(const wchar_t* text) {
    if (text != nullptr) m_text += text;
    return *this;
  }
  CString& operator+=(const CString& other) {
    m_text += other.m_text;
    return *this;
  }

  operator LPCWSTR() const { return m_text.c_str(); }  // NOLINT: implicit, as the dialogs use it
  const std::wstring& Str() const { return m_text; }

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }

  // printf-style formatting with wide format and arguments (%s takes a wide text, %hs an 8-bit
  // one). The result is cut at kFormatCapacity - 1 characters; a format error gives "".
  void Format(const wchar_t* format, ...);

  int Compare(const wchar_t* other) const { return m_text.compare(other != nullptr ? other : L""); }
  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

 private:
  std::wstring m_text;
};
