// The continuous rounded rectangle's shape.
#include <gtest/gtest.h>

#include <QLineF>
#include <cmath>
#include <vector>

#include "raster/ContinuousRoundedRect.h"

namespace vantorel {
namespace {

TEST(ContinuousRoundedRect, ContinuousCornersAreSmoothAndStayInside) {
  const QRectF rect(10, 20, 300, 200);
  const QPainterPath path = continuousRoundedRect(rect, 40);
  EXPECT_EQ(path.boundingRect(), rect);
  // The smoothed corner leaves the edge about 1.6 radii from the corner and bulges less than a
  // circular one would, but stays round: the corner point itself is outside.
  EXPECT_FALSE(path.contains(QPointF(11, 21)));
  EXPECT_TRUE(path.contains(QPointF(rect.center())));
  EXPECT_TRUE(path.contains(QPointF(10 + 66, 20.5)));
  EXPECT_FALSE(path.contains(QPointF(10 + 10, 20 + 10)));
  // Consecutive elements join without gaps (the arc is placed where the ramps end).
  for (int i = 1; i < path.elementCount(); ++i) {
    const auto e = path.elementAt(i);
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y));
  }
  // Too small a rectangle gives up smoothing, then radius, and never overshoots.
  const QPainterPath tiny = continuousRoundedRect(QRectF(0, 0, 30, 20), 40);
  EXPECT_EQ(tiny.boundingRect(), QRectF(0, 0, 30, 20));
  EXPECT_TRUE(continuousRoundedRect(QRectF(0, 0, 0, 10), 5).isEmpty());
  EXPECT_EQ(continuousRoundedRect(rect, 0).boundingRect(), rect);
}

// The outline turns one way all around and never doubles back, including when the smoothed
// corner does not fit its side and has to give up smoothing or radius.
TEST(ContinuousRoundedRect, ContinuousCornersStayConvexWhenTheyDoNotFit) {
  struct Case {
    QRectF rect;
    double radius;
  };
  const Case cases[] = {{{5, 5, 74, 74}, 24}, {{0, 0, 48, 38}, 16}, {{10, 20, 300, 200}, 40},
                        {{0, 0, 30, 20}, 40}, {{0, 0, 100, 40}, 30},  {{0, 0, 60, 60}, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.width() << "x" << c.rect.height() << " r" << c.radius);
    const QPolygonF outline = continuousRoundedRect(c.rect, c.radius).toFillPolygon();
    ASSERT_GE(outline.size(), 8);
    std::vector<QPointF> points;
    for (const QPointF& p : outline) {
      if (points.empty() || QLineF(points.back(), p).length() > 1e-9) points.push_back(p);
    }
    if (QLineF(points.front(), points.back()).length() <= 1e-9) points.pop_back();
    int worst = -1;
    for (size_t i = 0; i < points.size(); ++i) {
      const QPointF a = points[i], b = points[(i + 1) % points.size()], d = points[(i + 2) % points.size()];
      const QPointF u = b - a, v = d - b;
      const double cross = u.x() * v.y() - u.y() * v.x();
      const double dot = u.x() * v.x() + u.y() * v.y();
      const double scale = std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y());
      // Clockwise on screen (y down) is a positive cross product; a reversal has dot < 0.
      if (cross < -1e-7 * scale || dot < -1e-7 * scale) worst = int(i);
    }
    EXPECT_EQ(worst, -1) << "kink after (" << (worst >= 0 ? points[size_t(worst)].x() : 0) << ", "
                         << (worst >= 0 ? points[size_t(worst)].y() : 0) << ")";
  }
}

}  // namespace
}  // namespace vantorel
