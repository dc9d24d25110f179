// The export's render of screenshots that carry an alpha channel: one opaque all over is drawn as
// its opaque twin, pixel for pixel; one with any translucent pixel, however far down, is not. And
// the export's file stays the size it was for a fixed screenshot.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdint>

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

// Something screenshot-like, the same on every machine (no fonts): a window's flat chrome and
// sidebar, a gradient banner, and rows of "words" (short dark runs of varied width, as text is
// to a PNG filter) on a light page.
QImage screenshotLike() {
  QImage image(1440, 900, QImage::Format_RGB32);
  image.fill(QColor(246, 246, 248));
  QPainter p(&image);
  p.fillRect(QRect(0, 0, 1440, 38), QColor(228, 228, 232));  // title bar
  p.fillRect(QRect(0, 38, 260, 862), QColor(236, 238, 242));  // sidebar
  QLinearGradient banner(280, 0, 1420, 0);
  banner.setColorAt(0, QColor(60, 110, 210));
  banner.setColorAt(1, QColor(200, 90, 160));
  p.fillRect(QRect(280, 58, 1140, 160), banner);
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % range);
  };
  for (int y = 60; y < 880; y += 22) {  // sidebar entries
    if (next(4) != 0) p.fillRect(QRect(24, y, 60 + next(140), 9), QColor(90, 94, 104));
  }
  for (int y = 240; y < 880; y += 17) {  // the page's lines of words
    for (int x = 300; x < 1380;) {
      const int word = 8 + next(60);
      if (x + word > 1400) break;
      for (int stroke = 0; stroke < word; stroke += 2 + next(3))
        p.fillRect(QRect(x + stroke, y + next(3), 1 + next(2), 8 + next(4)), QColor(30 + next(40), 30, 40));
      x += word + 6;
    }
  }
  return image;
}

// The export of screenshotLike() with the default settings, in bytes. A fault in the encoder's
// filter choice or deflate levels changes no pixel, so only the file's size shows it (choosing
// the worse filter of each row makes this one about 17 % larger).
// When the look or the encoder is changed on purpose, run this test and set the figure to the
// size its failure message reports.
constexpr double recordedExportBytes = 785065;

TEST(ExportRendering, FileOfAFixedScreenshotKeepsItsRecordedSize) {
  const std::optional<QByteArray> png = renderExportPng(screenshotLike(), CaptureSettings{}, 4);
  ASSERT_TRUE(png);
  EXPECT_NEAR(double(png->size()), recordedExportBytes, 0.05 * recordedExportBytes) << png->size() << " bytes";
}

}  // namespace
}  // namespace vantorel
