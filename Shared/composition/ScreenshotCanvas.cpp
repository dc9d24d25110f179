/*
 * Composes the picture in a fresh transparent image: the background over the whole canvas, then
 * the screenshot on top.
 */
#include "Shared/composition/ScreenshotCanvas.h"

#include <QPainter>

namespace vantorel {

ScreenshotCanvasLayout layoutScreenshotCanvas(QSizeF canvas, QSizeF, const CaptureSettings&) {
  ScreenshotCanvasLayout layout;
  layout.canvas = QRectF(QPointF(0, 0), canvas);
  return layout;
}

ScreenshotCanvas::ScreenshotCanvas(QImage image, CaptureSettings settings)
    : image_(std::move(image)), settings_(std::move(settings)) {}

QImage ScreenshotCanvas::render(QSizeF size, double scale, int) const {
  QImage out((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  // Set before the painter opens, so all drawing below is in points: 600 × 400 at scale 2 fills
  // 1200 × 800 pixels.
  out.setDevicePixelRatio(scale);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF rect(QPointF(0, 0), size);
  settings_.background.paint(painter, rect);
  // Inset by 92 points on each side: a 2400 × 1488 canvas leaves 2216 × 1304.
  painter.drawImage(rect.adjusted(92, 92, -92, -92), image_);
  return out;
}

}  // namespace vantorel
