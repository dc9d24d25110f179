// The export's render of screenshots that carry an alpha channel: one opaque all over is drawn as
// its opaque twin, pixel for pixel; one with any translucent pixel, however far down, is not.
#include <gtest/gtest.h>

#include <QPainter>

#include "composition/ExportRendering.h"

namespace vantorel {
namespace {

QImage opaqueScreenshot() {
  QImage image(300, 1100, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 300, 1100);
  sky.setColorAt(0, QColor(30, 60, 140));
  sky.setColorAt(1, QColor(230, 120, 60));
  p.fillRect(image.rect(), sky);
  p.fillRect(QRect(20, 40, 200, 30), QColor(250, 250, 250));
  return image;
}

TEST(ExportRendering, OpaqueScreenshotWithAlphaIsDrawnAsItsOpaqueTwinAndATranslucentOneIsNot) {
  const QImage twin = opaqueScreenshot();
  const CaptureSettings settings{.rotation = 4};
  const QImage expected = renderExportImage(twin, settings, 3);
  for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32}) {
    SCOPED_TRACE(int(format));
    const QImage withAlpha = twin.convertToFormat(format);
    EXPECT_TRUE(renderExportImage(withAlpha, settings, 3) == expected);

    // One pixel near the last row, which only the last band of the scan reaches, lets the plate
    // through.
    QImage translucent = withAlpha;
    translucent.setPixelColor(150, 1096, QColor(200, 100, 50, 40));
    EXPECT_FALSE(renderExportImage(translucent, settings, 3) == renderExportImage(
                     translucent.convertToFormat(QImage::Format_RGB32), settings, 3));
  }
}

}  // namespace
}  // namespace vantorel
