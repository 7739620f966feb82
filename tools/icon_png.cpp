// vkm310-icon-png FILE SIZE: writes the loader's icon (32 or 16 pixels) as a PNG file, for the
// desktop's icon theme.
#include <QImage>
#include <cstdio>
#include <cstring>

#include "app/resources/icon_images.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "32") != 0 && std::strcmp(argv[2], "16") != 0)) {
    std::fprintf(stderr, "usage: vkm310-icon-png FILE 32|16\n");
    return 2;
  }
  const resources::Image icon =
      std::strcmp(argv[2], "32") == 0 ? resources::LargeIcon() : resources::SmallIcon();
  QImage image(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x)
      image.setPixel(x, y, icon.argb[static_cast<std::size_t>(y) * icon.width + x]);
  return image.save(argv[1], "PNG") ? 0 : 1;
}
