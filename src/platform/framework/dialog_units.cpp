/*
 * Converts dialog-unit geometry to pixels: horizontal values scale by the average character width
 * over 4, vertical ones by the character height over 8, and halves round away from zero.
 */
#include "platform/framework/dialog_units.h"

namespace framework {

namespace {

// units * size / divisor, rounded to the nearest integer (halves away from zero).
int Scale(int units, int size, int divisor) {
  // Widened to long long so that units times size cannot overflow int before the division.
  const long long product = static_cast<long long>(units) * size;
  const long long half = divisor / 2;
  // Example: 7 units at width 6 gives 42, and (42 + 2) / 4 = 11; -7 gives (-42 - 2) / 4 = -11.
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace

int DialogUnitsToPixelsX(int units, int averageCharWidth) {
  return Scale(units, averageCharWidth, 4);
}

int DialogUnitsToPixelsY(int units, int charHeight) {
  return Scale(units, charHeight, 8);
}

PixelRect DialogRectToPixels(int x, int y, int cx, int cy, int averageCharWidth, int charHeight) {
  return {DialogUnitsToPixelsX(x, averageCharWidth), DialogUnitsToPixelsY(y, charHeight),
          DialogUnitsToPixelsX(cx, averageCharWidth), DialogUnitsToPixelsY(cy, charHeight)};
}

}  // namespace framework
