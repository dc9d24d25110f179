#include "composition/ApertureMark.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

QPointF pointAt(QPointF centre, double radius, double degrees) {
  return {centre.x() + radius * std::cos(degrees * degree), centre.y() + radius * std::sin(degrees * degree)};
}

// One cubic for the arc from start to end degrees (end > start, at most 90° apart). Built by
// hand rather than with QPainterPath::arcTo, whose end points of partial quadrants miss the
// circle by a few hundredths of a point and which adds a line to the first arc's start.
void addArc(QPainterPath& path, QPointF centre, double radius, double start, double end) {
  const double handle = 4.0 / 3.0 * std::tan((end - start) * degree / 4) * radius;
  const QPointF from = pointAt(centre, radius, start);
  const QPointF to = pointAt(centre, radius, end);
  // Tangents along increasing angle: (−sin, cos) in y-down coordinates.
  const QPointF startTangent(-std::sin(start * degree), std::cos(start * degree));
  const QPointF endTangent(-std::sin(end * degree), std::cos(end * degree));
  if (path.elementCount() == 0) {
    path.moveTo(from);
  } else {
    path.lineTo(from);
  }
  path.cubicTo(from + handle * startTangent, to - handle * endTangent, to);
}

}  // namespace

QPainterPath ApertureMark::path(const QRectF& rect) const {
  const QPointF centre = rect.center();
  const double radius = std::max(0.0, 0.42 * std::min(rect.width(), rect.height()));

  QPainterPath path;
  for (int i = 0; i < 6; ++i) {
    addArc(path, centre, radius, 60.0 * i + 8, 60.0 * (i + 1) - 10);
  }
  return path;
}

}  // namespace vantorel
