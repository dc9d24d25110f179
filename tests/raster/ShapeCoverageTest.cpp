// A filled outline's coverage against exact areas: a rectangle with fractional edges, turned
// squares and a disc (against a fine supersampling), the shape cut to the visible pixels, and the
// blends built on it.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTransform>
#include <cmath>

#include "raster/ContinuousRoundedRect.h"
#include "raster/ShapeCoverage.h"

namespace vantorel {
namespace {

// The pixel's area inside path, by 32 × 32 samples per pixel (non-zero rule).
double sampledArea(const QPainterPath& path, int x, int y) {
  int inside = 0;
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i) inside += path.contains(QPointF(x + (i + 0.5) / 32, y + (j + 0.5) / 32));
  return inside / 1024.0;
}

TEST(ShapeCoverage, EveryPixelIsItsAreaInsideTheOutline) {
  QPainterPath rect;
  rect.addRect(QRectF(3.25, 2.5, 10.5, 7.75));
  QPainterPath disc;
  disc.addEllipse(QPointF(20.3, 18.7), 9.6, 9.6);
  QPainterPath turned = QTransform().translate(20, 20).rotate(17).map(continuousRoundedRect(QRectF(-14, -9, 28, 18), 5));
  const struct {
    const char* name;
    QPainterPath path;
    double tolerance;  // the sampling's own error on curved outlines
  } shapes[] = {{"rect", rect, 0.5 / 255}, {"disc", disc, 0.04}, {"turned rounded", turned, 0.04}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    const ShapeCoverage c = ShapeCoverage::make(s.path, QRect(0, 0, 40, 40));
    // Shared out over threads, by stripes of rows, it is the same coverage.
    const QTransform large = QTransform::fromScale(5, 5);
    const ShapeCoverage one = ShapeCoverage::make(large.map(s.path), QRect(0, 0, 200, 200));
    const ShapeCoverage four = ShapeCoverage::make(large.map(s.path), QRect(0, 0, 200, 200), 4);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) ASSERT_EQ(one.coverageAt(x, y), four.coverageAt(x, y));
    double total = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const double got = c.coverageAt(x, y);
        double expected;
        if (s.name == std::string("rect")) {
          expected = std::max(0.0, std::min(x + 1.0, 13.75) - std::max(double(x), 3.25)) *
                     std::max(0.0, std::min(y + 1.0, 10.25) - std::max(double(y), 2.5));
        } else if (got == 0 || got == 1) {
          // Wholly in or out when its corners agree (sampling every such pixel finely is slow).
          int inside = 0;
          for (const QPointF d : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1)})
            inside += s.path.contains(QPointF(x, y) + d);
          expected = inside == 4 ? 1 : inside == 0 ? 0 : sampledArea(s.path, x, y);
        } else {
          expected = sampledArea(s.path, x, y);
        }
        ASSERT_NEAR(got, expected, s.tolerance) << x << "," << y;
        total += c.coverageAt(x, y);
      }
    // Nothing lost or counted twice over the whole shape.
    const QRectF b = s.path.boundingRect();
    if (s.name == std::string("rect")) {
      EXPECT_NEAR(total, b.width() * b.height(), 0.05);
    }
    if (s.name == std::string("disc")) {
      EXPECT_NEAR(total, M_PI * 9.6 * 9.6, 0.5);
    }
  }
}

// Far outside on the left the outline still sets the winding of what it encloses; pixels beyond
// the visible ones are never stored.
TEST(ShapeCoverage, IsCutToTheVisiblePixels) {
  const QRect visible(10, 0, 20, 12);
  for (const double far : {1e6, 1e20}) {
    QPainterPath huge;
    huge.addPolygon(QPolygonF{{-far, 4.5}, {far, 4.5}, {far, 7.5}, {-far, 7.5}});
    huge.closeSubpath();
    const ShapeCoverage c = ShapeCoverage::make(huge, visible);
    for (int x = 10; x < 30; ++x) {
      EXPECT_NEAR(c.coverageAt(x, 4), 0.5, 0.5 / 255) << far;
      EXPECT_DOUBLE_EQ(c.coverageAt(x, 5), 1.0);
      EXPECT_DOUBLE_EQ(c.coverageAt(x, 8), 0.0);
    }
    EXPECT_TRUE(visible.contains(c.bounds()));
  }
  EXPECT_TRUE(ShapeCoverage::make(QPainterPath(), visible).isEmpty());
  QPainterPath away;
  away.addRect(QRectF(100, 100, 5, 5));
  EXPECT_TRUE(ShapeCoverage::make(away, visible).isEmpty());
}

TEST(ShapeCoverage, BlendAndClipScaleByCoverage) {
  QPainterPath half;
  half.addRect(QRectF(2, 0, 1.5, 4));
  const ShapeCoverage c = ShapeCoverage::make(half, QRect(0, 0, 6, 4));
  QImage image(6, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(qRgba(0, 0, 200, 255));
  QImage clipped = image.copy();
  c.blend(image, {0, 0}, qRgba(255, 255, 255, 255));
  EXPECT_EQ(image.pixel(1, 1), qRgba(0, 0, 200, 255));
  EXPECT_EQ(image.pixel(2, 1), qRgba(255, 255, 255, 255));
  EXPECT_EQ(image.pixel(3, 1), qRgba(128, 128, 228, 255));
  c.clip(clipped, {0, 0});
  EXPECT_EQ(clipped.pixel(1, 1), 0u);
  EXPECT_EQ(clipped.pixel(2, 1), qRgba(0, 0, 200, 255));
  EXPECT_EQ(qAlpha(clipped.pixel(3, 1)), 128);
  EXPECT_EQ(clipped.pixel(5, 1), 0u);
}

// Fully covered pixels take a faster path: the same bytes as a coverage of 255 gives, for every
// level of every channel under colours of any opacity.
TEST(ShapeCoverage, FullCoverageBlendsAsCoverage255) {
  QPainterPath all;
  all.addRect(QRectF(0, 0, 256, 4));
  const ShapeCoverage c = ShapeCoverage::make(all, QRect(0, 0, 256, 4));
  for (const QRgb colour : {qRgba(0, 0, 0, 20), qRgba(90, 30, 200, 200), qRgba(255, 255, 255, 255), qRgba(7, 3, 1, 9)}) {
    QImage image(256, 4, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 256; ++x)
        image.setPixel(x, y, qRgba(x * (y + 1) % 256 & x, (x * 7 + y) % 256 & x, (255 - x) & x, x));
    const QImage before = image.copy();
    c.blend(image, {0, 0}, colour);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 256; ++x) ASSERT_EQ(image.pixel(x, y), coverageOver(colour, before.pixel(x, y), 255)) << x;
  }
}

}  // namespace
}  // namespace vantorel
