// Dialog units to pixels: x by a quarter of the average character width, y by an eighth of the
// character height, rounded to the nearest pixel.
#include <gtest/gtest.h>

#include "platform/framework/dialog_units.h"

namespace {

using framework::PixelRect;

struct UnitsCase {
  int x, y, cx, cy;
  int charWidth, charHeight;
  PixelRect pixels;
};

class DialogUnitsTest : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(DialogUnitsTest, ConvertsEachAxisByItsOwnFontMeasure) {
  const UnitsCase& c = GetParam();
  EXPECT_EQ(framework::DialogRectToPixels(c.x, c.y, c.cx, c.cy, c.charWidth, c.charHeight),
            c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogUnitsTest,
    ::testing::Values(
        // The main window's frame with a 6 x 13 font: 208.5 -> 209 and 263.25 -> 263.
        UnitsCase{0, 0, 139, 162, 6, 13, {0, 0, 209, 263}},
        // Exact multiples.
        UnitsCase{8, 16, 4, 8, 8, 16, {16, 32, 8, 16}},
        // Halves round up, lower fractions down: 1.5 -> 2, 0.75 -> 1, 1.25 -> 1, 3.375 -> 3.
        UnitsCase{1, 3, 1, 3, 6, 9, {2, 3, 2, 3}}, UnitsCase{3, 2, 1, 5, 5, 5, {4, 1, 1, 3}},
        // Wide but short font: the axes must not be swapped.
        UnitsCase{4, 8, 4, 8, 10, 2, {10, 2, 10, 2}}));

}  // namespace
