#include "Shared/brand/ApertureMark.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

namespace {

QPointF pointAt(QPointF centre, double radius, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  return {centre.x() + radius * std::cos(radians), centre.y() + radius * std::sin(radians)};
}

}  // namespace

QPainterPath ApertureMark::path(const QRectF& rect) const {
  const QPointF centre = rect.center();
  const double radius = std::max(0.0, 0.42 * std::min(rect.width(), rect.height()));
  const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

  QPainterPath path;
  for (int i = 0; i < 6; ++i) {
    const double start = 60.0 * i + 8;
    const double end = 60.0 * (i + 1) - 10;
    const QPointF from = pointAt(centre, radius, start);
    if (i == 0) {
      path.moveTo(from);
    }
    if (radius > 0) {
      // arcTo counts angles counter-clockwise on screen, so ours are negated; it also draws the
      // chord from the previous arc's end to this arc's start.
      path.arcTo(circle, -start, -(end - start));
    } else {
      // arcTo ignores an empty rectangle; every point of a zero-radius mark is the centre.
      path.lineTo(from);
    }
  }
  return path;
}

}  // namespace vantorel
