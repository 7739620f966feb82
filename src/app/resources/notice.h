// The disclaimer's notice: the lines of text shown in its notice area, in a small font.
#pragma once

namespace resources {

// Two numbered notices; the lines that carry a notice on are indented under its text.
extern const wchar_t* const kNoticeLines[];
extern const int kNoticeLineCount;

// The area the lines are drawn in, in pixels.
constexpr int kNoticeWidth = 208, kNoticeHeight = 54;

}  // namespace resources
