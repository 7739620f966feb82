#include "app/resources/notice.h"

#include <iterator>

namespace resources {

// At most 34 characters to a line: 208 pixels at 6 pixels a character.
const wchar_t* const kNoticeLines[] = {
    L"1. The maker is not responsible",   L"   for any consequence that using",
    L"   this program may bring about.",  L"2. Pass this program on to others",
    L"   only as its installation file.",
};
const int kNoticeLineCount = static_cast<int>(std::size(kNoticeLines));

}  // namespace resources
