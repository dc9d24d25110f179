// The card's edge: the border line's coverage along a tilted outline, and the shadow that the
// group's own alpha casts just outside the plate.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTransform>
#include <cmath>

#include "composition/ScreenshotCanvas.h"
#include "raster/ContinuousRoundedRect.h"
#include "raster/ShapeCoverage.h"

namespace vantorel {
namespace {

// Across each row, a straight line of width w tilted by θ from the vertical covers w / cos θ of
// pixel area. The border is the ring between the outline moved w/2 out and w/2 in, and its exact
// area per pixel keeps every row at that sum; two antialiased edges painted one over the other
// overlap inside a pixel and pulse by a few per cent with a period of 1 / tan θ rows.
TEST(CardEdge, BorderCoverageIsEvenAlongATiltedEdge) {
  const QRectF card(100.3, 80.7, 800, 500);
  for (double degrees : {8.0, 3.0, -5.5, 0.0}) {
    for (double width : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << degrees << "° width " << width);
      const QTransform tilt = QTransform::fromTranslate(-500, -330) * QTransform().rotate(degrees) *
                              QTransform::fromTranslate(500, 330);
      const double h = width / 2;
      QPainterPath ring = continuousRoundedRect(card.adjusted(-h, -h, h, h), 44 + h);
      ring.addPath(continuousRoundedRect(card.adjusted(h, h, -h, -h), 44 - h).toReversed());
      const ShapeCoverage line = ShapeCoverage::make(tilt.map(ring), QRect(0, 0, 1000, 700));
      const double expected = width / std::cos(degrees * M_PI / 180);
      double lowest = 1e9, highest = 0;
      for (double along = card.top() + 90; along < card.bottom() - 90; along += 1) {
        const QPointF edge = tilt.map(QPointF(card.left(), along));
        const int y = int(std::floor(edge.y())), x0 = int(std::floor(edge.x())) - 5;
        double sum = 0;
        for (int x = x0; x <= x0 + 10; ++x) sum += line.coverageAt(x, y);
        lowest = std::min(lowest, sum);
        highest = std::max(highest, sum);
      }
      // Coverages are held in 1/255: three or four pixels a row may each round by half of that.
      EXPECT_NEAR(lowest, expected, 0.01);
      EXPECT_NEAR(highest, expected, 0.01);
    }
  }
}

// With shadow 0 the shadow lies exactly under the group. Just outside the plate the only part
// of the group is the outer half of the border, white at 0.42, so the shadow there is 0.24 ×
// 0.42 of that half's coverage: treating the border as opaque casts a grey line around the card.
TEST(CardEdge, TranslucentBorderCastsATranslucentShadow) {
  QImage shot(1600, 1000, QImage::Format_RGB32);
  shot.fill(QColor(90, 90, 90));
  const CaptureSettings on{.shadowRadius = 0}, off{.shadowRadius = 0, .showBorder = false};
  const QImage with = ScreenshotCanvas(shot, on).render({2400, 1488}, 1, 2);
  const QImage without = ScreenshotCanvas(shot, off).render({2400, 1488}, 1, 2);
  // The card's left edge is at x = 46: pixel 45 is half covered by the border's outer half.
  for (int y : {400, 744, 1000}) {
    SCOPED_TRACE(y);
    const QRgb under = without.pixel(45, y);
    const double k = 0.5 * 0.42;
    for (int shift : {0, 8, 16}) {
      const double behind = ((under >> shift) & 0xff) * (1 - 0.24 * k);
      EXPECT_NEAR(double((with.pixel(45, y) >> shift) & 0xff), behind * (1 - k) + 255 * k, 1.5);
    }
  }
}

}  // namespace
}  // namespace vantorel
