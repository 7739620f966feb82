// Dialog units to pixels: a horizontal unit is a quarter of the dialog font's average character
// width, a vertical unit an eighth of its height; results are rounded to the nearest pixel.
#pragma once

namespace framework {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

int DialogUnitsToPixelsX(int units, int averageCharWidth);
int DialogUnitsToPixelsY(int units, int charHeight);
PixelRect DialogRectToPixels(int x, int y, int cx, int cy, int averageCharWidth, int charHeight);

}  // namespace framework
