// The resources' pictures as Qt images: icons, and bitmaps given as pixels or as lines of text.
#pragma once

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/framework/resources.h"

namespace framework::qt {

// A null image when `image` is not valid.
QImage ToQImage(const ImageArgb& image);
// Both images of the group; an empty icon when neither is valid.
QIcon ToQIcon(const IconResource& icon);
// The bitmap at its own pixel size: its pixels, or its text lines drawn black on white with
// `font` (made smaller until the lines fit the area).
QPixmap RenderBitmap(const BitmapResource& bitmap, const QFont& font);

}  // namespace framework::qt
