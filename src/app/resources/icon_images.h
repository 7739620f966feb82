// The loader's icon, drawn by us: a large one of red binary digits and a small emblem, as
// pixel data for the window's title bar and task list.
#pragma once

#include <cstdint>
#include <vector>

namespace resources {

// Pixels row by row from the top left, `width` to a row, each 0xAARRGGBB (alpha 0: clear).
struct Image {
  int width;
  int height;
  std::vector<std::uint32_t> argb;
};

// 32 x 32: three staggered rows of red 0 and 1 digits on a clear ground.
Image LargeIcon();
// 16 x 16: a red disc with a white 1 on it, on a clear ground.
Image SmallIcon();

}  // namespace resources
