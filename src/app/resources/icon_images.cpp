#include "app/resources/icon_images.h"

#include <array>
#include <cstddef>

namespace resources {
namespace {

constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kDarkRed = 0xFF800000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Digits of 3 x 5 pixels, one row to a string, '#' inked.
constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
using Glyph = std::array<const char*, kGlyphHeight>;
constexpr Glyph kZero = {"###", "#.#", "#.#", "#.#", "###"};
constexpr Glyph kOne = {".#.", "##.", ".#.", ".#.", "###"};

Image Blank(int width, int height) {
  return Image{width, height,
               std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), kClear)};
}

void Put(Image& image, int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  image.argb[static_cast<std::size_t>(y * image.width + x)] = colour;
}

// Draws `glyph` with its top left corner at (x, y), each of its pixels `scale` wide and high.
void DrawGlyph(Image& image, const Glyph& glyph, int x, int y, int scale, std::uint32_t colour) {
  for (int row = 0; row < kGlyphHeight; ++row) {
    for (int column = 0; column < kGlyphWidth; ++column) {
      if (glyph[row][column] != '#') continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          Put(image, x + column * scale + dx, y + row * scale + dy, colour);
        }
      }
    }
  }
}

// One row of digits of the large icon: where it starts, its digits and their colour.
struct DigitRow {
  int x;
  int y;
  const char* digits;
  std::uint32_t colour;
};

// Each row starts two pixels right of the one above it; a digit and its gap are four pixels
// wide, so seven digits reach the right edge on the last row.
constexpr DigitRow kDigitRows[] = {
    {1, 4, "1011001", kRed},
    {3, 13, "0110100", kDarkRed},
    {5, 22, "1001011", kRed},
};
constexpr int kDigitPitch = kGlyphWidth + 1;

}  // namespace

Image LargeIcon() {
  Image image = Blank(32, 32);
  for (const DigitRow& row : kDigitRows) {
    int x = row.x;
    for (const char* digit = row.digits; *digit != '\0'; ++digit) {
      DrawGlyph(image, *digit == '1' ? kOne : kZero, x, row.y, 1, row.colour);
      x += kDigitPitch;
    }
  }
  return image;
}

Image SmallIcon() {
  constexpr int kSize = 16;
  Image image = Blank(kSize, kSize);
  // A disc filling the square, its outermost pixels darker, as a rim. Distances are taken
  // from the centre of the square in half pixels, so that the disc is symmetric.
  constexpr int kRadius2 = 16 * 16;    // (8 pixels)^2 in half pixels
  constexpr int kRimInner2 = 13 * 13;  // (6.5 pixels)^2 in half pixels
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int dx = 2 * x + 1 - kSize;
      const int dy = 2 * y + 1 - kSize;
      const int distance2 = dx * dx + dy * dy;
      if (distance2 <= kRadius2) Put(image, x, y, distance2 > kRimInner2 ? kDarkRed : kRed);
    }
  }
  // A white 1 of double-sized pixels (6 x 10) in the middle.
  DrawGlyph(image, kOne, 5, 3, 2, kWhite);
  return image;
}

}  // namespace resources
