// CString::Format: %s and %c take wide arguments and %hs and %hc 8-bit ones, as in the
// handheld's dialogs; the result is cut at the formatting buffer's capacity.
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/cstring.h"

namespace {

TEST(CStringFormat, WideAndEightBitConversionsFollowTheDialogsConvention) {
  CString text;
  text.Format(L"%s|%hs|%c|%hc|%d|%5.1f|%%|%ls", L"wide", "narrow", L'W', 'n', 42, 2.25, L"long");
  EXPECT_EQ(text, L"wide|narrow|W|n|42|  2.2|%|long");
}

TEST(CStringFormat, LongResultIsCutToTheBufferCapacity) {
  const std::wstring longText(CString::kFormatCapacity * 2, L'x');
  CString text;
  text.Format(L"<%s>", longText.c_str());
  EXPECT_EQ(text.GetLength(), CString::kFormatCapacity - 1);
  EXPECT_EQ(text.Str(), L"<" + std::wstring(CString::kFormatCapacity - 2, L'x'));
}

}  // namespace
