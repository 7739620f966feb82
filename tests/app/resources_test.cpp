// The loader's pictures and the disclaimer's notice: sizes, colours, the large icon's rows of
// digits, and that the notice fits its area.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/resources/icon_images.h"
#include "app/resources/notice.h"

namespace {

using resources::Image;

std::uint32_t Alpha(std::uint32_t argb) {
  return argb >> 24;
}
std::uint32_t RedOf(std::uint32_t argb) {
  return (argb >> 16) & 0xFF;
}
std::uint32_t GreenBlueOf(std::uint32_t argb) {
  return argb & 0xFFFF;
}
std::uint32_t At(const Image& image, int x, int y) {
  return image.argb[static_cast<std::size_t>(y * image.width + x)];
}
bool Inked(const Image& image, int x, int y) {
  return Alpha(At(image, x, y)) != 0;
}

struct IconCase {
  const char* name;
  Image (*draw)();
  int size;
};

// Test names show the case name only.
void PrintTo(const IconCase& c, std::ostream* os) {
  *os << c.name;
}

class IconTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconTest, SquareOfItsSizeOnAClearGroundWithNoHalfClearPixels) {
  const Image image = GetParam().draw();
  ASSERT_EQ(image.width, GetParam().size);
  ASSERT_EQ(image.height, GetParam().size);
  ASSERT_EQ(image.argb.size(), static_cast<std::size_t>(image.width * image.height));
  const int last = GetParam().size - 1;
  for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
    EXPECT_EQ(At(image, x, y), 0x00000000u) << x << "," << y;
  }
  // A 16-colour picture: every pixel is either clear or opaque.
  int opaque = 0;
  for (std::uint32_t pixel : image.argb) {
    EXPECT_TRUE(pixel == 0 || Alpha(pixel) == 0xFF) << std::hex << pixel;
    if (Alpha(pixel) == 0xFF) ++opaque;
  }
  EXPECT_GT(opaque, 0);
  // Drawn the same every time.
  EXPECT_EQ(GetParam().draw().argb, image.argb);
}

INSTANTIATE_TEST_SUITE_P(App, IconTest,
                         ::testing::Values(IconCase{"Large", &resources::LargeIcon, 32},
                                           IconCase{"Small", &resources::SmallIcon, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LargeIcon, OnlyRedOnClear) {
  const Image image = resources::LargeIcon();
  for (std::uint32_t pixel : image.argb) {
    if (pixel == 0) continue;
    EXPECT_EQ(Alpha(pixel), 0xFFu) << std::hex << pixel;
    EXPECT_GE(RedOf(pixel), 0x80u) << std::hex << pixel;
    EXPECT_EQ(GreenBlueOf(pixel), 0u) << std::hex << pixel;
  }
}

// One horizontal band of inked rows.
struct Band {
  int top;
  int bottom;  // inclusive
  int left;    // leftmost inked column
};

std::vector<Band> Bands(const Image& image) {
  std::vector<Band> bands;
  bool inBand = false;
  for (int y = 0; y < image.height; ++y) {
    int left = -1;
    for (int x = 0; x < image.width && left < 0; ++x) {
      if (Inked(image, x, y)) left = x;
    }
    if (left < 0) {
      inBand = false;
      continue;
    }
    if (!inBand) bands.push_back(Band{y, y, left});
    inBand = true;
    bands.back().bottom = y;
    if (left < bands.back().left) bands.back().left = left;
  }
  return bands;
}

// The digits of a band: runs of inked columns between clear ones, each as its pixel mask.
std::vector<std::string> Digits(const Image& image, const Band& band) {
  std::vector<std::string> digits;
  std::string mask;
  for (int x = 0; x <= image.width; ++x) {
    std::string column;
    bool inked = false;
    for (int y = band.top; x < image.width && y <= band.bottom; ++y) {
      column += Inked(image, x, y) ? '#' : '.';
      inked = inked || Inked(image, x, y);
    }
    if (inked) {
      mask += column + "|";
    } else if (!mask.empty()) {
      digits.push_back(mask);
      mask.clear();
    }
  }
  return digits;
}

TEST(LargeIcon, DigitsStandInThreeStaggeredRows) {
  const Image image = resources::LargeIcon();
  const std::vector<Band> bands = Bands(image);
  ASSERT_EQ(bands.size(), 3u);
  std::set<std::string> kinds;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const Band& band = bands[i];
    SCOPED_TRACE(i);
    // A row of small digits of one height, several to a row.
    EXPECT_GE(band.bottom - band.top + 1, 4);
    EXPECT_LE(band.bottom - band.top + 1, 8);
    const std::vector<std::string> digits = Digits(image, band);
    EXPECT_GE(digits.size(), 5u);
    for (const std::string& digit : digits) {
      // Columns of the band's height and a separator each: two to four columns wide.
      const std::size_t columns = digit.size() / (band.bottom - band.top + 2);
      EXPECT_GE(columns, 2u);
      EXPECT_LE(columns, 4u);
      kinds.insert(digit);
    }
    // Each row starts further right than the one above it.
    if (i > 0) {
      EXPECT_GT(band.left, bands[i - 1].left);
    }
  }
  // Zeros and ones, not one digit over and over.
  EXPECT_GE(kinds.size(), 2u);
}

TEST(SmallIcon, WhiteFigureInsideAColouredEmblem) {
  const Image image = resources::SmallIcon();
  int white = 0;
  int coloured = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = At(image, x, y);
      if (pixel == 0xFFFFFFFF) {
        ++white;
        // The figure never touches the clear ground or the edge: the emblem surrounds it.
        ASSERT_TRUE(x > 0 && y > 0 && x < image.width - 1 && y < image.height - 1);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          EXPECT_TRUE(Inked(image, x + dx, y + dy)) << x + dx << "," << y + dy;
        }
      } else if (pixel != 0) {
        EXPECT_GT(RedOf(pixel), GreenBlueOf(pixel) >> 8) << std::hex << pixel;
        ++coloured;
      }
    }
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(coloured, white);
}

// A small font: about 6 pixels a character and 10 a line.
constexpr int kCharacterWidth = 6;
constexpr int kLineHeight = 10;

TEST(Notice, LinesFitTheAreaInASmallFont) {
  ASSERT_GT(resources::kNoticeLineCount, 0);
  EXPECT_LE(resources::kNoticeLineCount * kLineHeight, resources::kNoticeHeight);
  for (int i = 0; i < resources::kNoticeLineCount; ++i) {
    const wchar_t* line = resources::kNoticeLines[i];
    ASSERT_NE(line, nullptr);
    const std::size_t length = std::wcslen(line);
    EXPECT_GT(length, 0u) << i;
    EXPECT_LE(static_cast<int>(length) * kCharacterWidth, resources::kNoticeWidth) << i;
    EXPECT_NE(line[length - 1], L' ') << i;
    for (const wchar_t* c = line; *c != L'\0'; ++c) {
      EXPECT_TRUE(*c >= 0x20 && *c < 0x7F) << i;  // what every small font draws
    }
  }
}

TEST(Notice, TwoNumberedNoticesOfThreeAndTwoLines) {
  // The line each notice starts on; the lines after it carry it on, indented under its text.
  std::vector<int> starts;
  for (int i = 0; i < resources::kNoticeLineCount; ++i) {
    const std::wstring line = resources::kNoticeLines[i];
    const std::wstring number = std::to_wstring(starts.size() + 1) + L". ";
    if (line.rfind(number, 0) == 0) {
      starts.push_back(i);
    } else {
      EXPECT_FALSE(starts.empty()) << i;
      EXPECT_EQ(line.rfind(L"   ", 0), 0u) << i;
      EXPECT_NE(line[3], L' ') << i;
    }
  }
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1] - starts[0], 3);
  EXPECT_EQ(resources::kNoticeLineCount - starts[1], 2);
}

}  // namespace
