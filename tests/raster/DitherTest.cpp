// Smooth layers brought down to 8 bits: dithered within half a level, flat colours exactly flat.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>

#include "composition/ScreenshotCanvas.h"
#include "raster/ScaleUp.h"
#include "raster/SoftShapes.h"

namespace vantorel {
namespace {

int longestRun(const QImage& image, int y, int x0, int x1, int shift) {
  int longest = 0, run = 0, last = -1;
  for (int x = x0; x < x1; ++x) {
    const int v = int((image.pixel(x, y) >> shift) & 0xff);
    run = v == last ? run + 1 : 1;
    last = v;
    longest = std::max(longest, run);
  }
  return longest;
}

// A 16-bit ramp of one level per 44 device pixels, scaled up by 4: rounded, every level would
// hold for 44 pixels; dithered, the two neighbouring levels interleave, so no value holds for
// half as long and every 8 pixels average to the ramp within a fraction of a level.
TEST(Dither, SmoothScaleUpInterleavesLevelsAndKeepsFlatColoursFlat) {
  constexpr double spacing = 44;
  QImage low(140, 4, QImage::Format_RGBA64_Premultiplied);
  for (int y = 0; y < low.height(); ++y)
    for (int x = 0; x < low.width(); ++x) {
      const quint16 v = quint16(std::lround((60 + (x * 4 + 1.5) / spacing) * 257));
      low.setPixelColor(x, y, QColor::fromRgba64(v, v, v, 65535));
    }
  QImage out(560, 16, QImage::Format_ARGB32_Premultiplied);
  upscaleBilinear(low, 4, out, QPoint(0, 0));
  for (int y : {0, 5, 11}) {
    EXPECT_LE(longestRun(out, y, 8, 552, 0), spacing / 2) << y;
    for (int x = 8; x + 8 <= 552; x += 8) {
      double mean = 0;
      for (int k = 0; k < 8; ++k) mean += qBlue(out.pixel(x + k, y)) / 8.0;
      EXPECT_NEAR(mean, 60 + (x + 4) / spacing, 0.2) << x;
    }
    for (int x = 8; x < 552; ++x)  // within half a level of rounding the ramp
      EXPECT_LE(std::abs(qBlue(out.pixel(x, y)) - (60 + (x + 0.5) / spacing)), 1.0) << x;
  }

  // Exact levels, opaque and translucent, stay exact.
  for (const QRgba64 colour : {QRgba64::fromRgba64(37 * 257, 90 * 257, 201 * 257, 65535),
                               QRgba64::fromRgba64(20 * 257, 45 * 257, 100 * 257, 128 * 257)}) {
    QImage flat(30, 20, QImage::Format_RGBA64_Premultiplied);
    flat.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) reinterpret_cast<QRgba64*>(flat.scanLine(y))[x] = colour;
    QImage flatOut(120, 80, QImage::Format_ARGB32_Premultiplied);
    upscaleBilinear(flat, 4, flatOut, QPoint(3, 5));
    const QRgb expected = qRgba(colour.red8(), colour.green8(), colour.blue8(), colour.alpha8());
    for (int y = 0; y < 80; y += 3)
      for (int x = 0; x < 120; x += 1) ASSERT_EQ(flatOut.pixel(x, y), expected) << x << "," << y;
  }
}

// A soft shadow blended into 8 bits is dithered across its falloff, leaves pixels beyond its
// reach untouched, and never lifts a colour above its alpha.
TEST(Dither, ShadowFalloffIsDitheredAndPixelsBeyondItUntouched) {
  QImage target(400, 60, QImage::Format_ARGB32_Premultiplied);
  target.fill(qRgb(200, 210, 220));
  QPainterPath bar;
  bar.addRect(QRectF(100, -100, 40, 400));
  const SoftShape shadow = SoftShape::make(bar, QTransform(), 40, target.rect());
  shadow.blend(target, QPoint(0, 0), QColor(0, 0, 0, 61));
  for (int y : {10, 30}) EXPECT_LE(longestRun(target, y, 160, 240, 8), 8) << y;
  EXPECT_EQ(target.pixel(399, 30), qRgb(200, 210, 220));
  for (int x = 0; x < 400; ++x) {
    const QRgb p = target.pixel(x, 20);
    EXPECT_EQ(qAlpha(p), 255);
  }
}

// The background of a composed canvas, where rounding alone leaves one band per level: dithered,
// a row through the margin crosses between neighbouring levels many times per level it spans.
TEST(Dither, ComposedBackgroundInterleavesItsLevels) {
  QImage shot(400, 1200, QImage::Format_RGB32);
  shot.fill(Qt::white);
  const CaptureSettings s{.background = background(CanvasPreset::graphite), .showTopBar = false, .glassHighlight = false};
  const QImage out = ScreenshotCanvas(shot, s).render({2400, 1488}, 1, 4);
  for (int y : {300, 700, 1100}) {
    for (int shift : {8, 16}) {
      int lowest = 255, highest = 0, changes = 0;
      for (int x = 40; x < 600; ++x) {
        const int v = int((out.pixel(x, y) >> shift) & 0xff);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        changes += x > 40 && v != int((out.pixel(x - 1, y) >> shift) & 0xff);
      }
      EXPECT_GE(highest - lowest, 3) << y;
      EXPECT_GE(changes, 4 * (highest - lowest)) << y << " " << shift;
    }
  }
}

}  // namespace
}  // namespace vantorel
