/*
 * Converts the resources' pictures to Qt types. ToQImage copies the 0xAARRGGBB pixels row by row
 * into an ARGB32 image, and ToQIcon adds the large and small images to one icon. RenderBitmap goes
 * through ToQImage for a pixel bitmap, so pixels that do not match the bitmap's size fall back to
 * the white area with its text lines.
 */
#include "platform/framework/qt/qt_images.h"

#include <QFontMetrics>
#include <QPainter>

namespace framework::qt {

QImage ToQImage(const ImageArgb& image) {
  if (!image.Valid()) return {};
  QImage converted(image.width, image.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y) {
    // QRgb uses the same 0xAARRGGBB layout as the source, so each pixel is copied as is with no
    // channel reordering.
    auto* line = reinterpret_cast<QRgb*>(converted.scanLine(y));
    for (int x = 0; x < image.width; ++x) {
      line[x] = image.argb[static_cast<std::size_t>(y) * image.width + x];
    }
  }
  return converted;
}

QIcon ToQIcon(const IconResource& icon) {
  QIcon converted;
  for (const ImageArgb* image : {&icon.large, &icon.small}) {
    QImage qimage = ToQImage(*image);
    if (!qimage.isNull()) converted.addPixmap(QPixmap::fromImage(qimage));
  }
  return converted;
}

QPixmap RenderBitmap(const BitmapResource& bitmap, const QFont& font) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  if (!bitmap.argb.empty()) {
    // Wrapping the pixels in an ImageArgb reuses its Valid check: a pixel count other than width *
    // height gives a null image here.
    const ImageArgb image{bitmap.width, bitmap.height, bitmap.argb};
    QImage qimage = ToQImage(image);
    if (!qimage.isNull()) return QPixmap::fromImage(qimage);
  }
  QPixmap pixmap(bitmap.width, bitmap.height);
  pixmap.fill(Qt::white);
  if (bitmap.textLines.empty()) return pixmap;

  QStringList lines;
  for (const std::wstring& line : bitmap.textLines) lines << QString::fromStdWString(line);
  // The largest size, from the dialog font's down to 5 pixels, at which every line fits.
  QFont drawn = font;
  int pixelSize = QFontMetrics(font).height();
  // The loop stops at 5 pixels even when nothing fits. For example, three lines in a 40-pixel-high
  // bitmap need a line spacing of at most 13.
  for (; pixelSize > 5; --pixelSize) {
    drawn.setPixelSize(pixelSize);
    QFontMetrics metrics(drawn);
    bool fits = metrics.lineSpacing() * lines.size() <= bitmap.height;
    for (const QString& line : lines)
      fits = fits && metrics.horizontalAdvance(line) <= bitmap.width;
    if (fits) break;
  }
  // After a break this is the size that fits. Otherwise it is 5, or the font's own height when
  // that was already 5 or less and the loop never ran.
  drawn.setPixelSize(pixelSize);
  QPainter painter(&pixmap);
  painter.setFont(drawn);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(drawn);
  for (int i = 0; i < lines.size(); ++i) {
    // The first baseline sits at the ascent, so the first line's top touches y 0, and each later
    // line is one line spacing lower.
    painter.drawText(0, metrics.ascent() + i * metrics.lineSpacing(), lines[i]);
  }
  return pixmap;
}

}  // namespace framework::qt
