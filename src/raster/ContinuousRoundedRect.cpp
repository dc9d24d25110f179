#include "raster/ContinuousRoundedRect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {
namespace {

constexpr double smoothing = 0.6;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// One corner in a local frame: x runs along the incoming edge towards the corner, y along the
// outgoing edge, the corner itself sits at (extent, 0) and the curve ends at (extent, extent).
// A cubic ramps the curvature up from the straight edge, a shortened circular arc of the radius
// follows, and a mirrored cubic ramps it down again.
struct CornerShape {
  double a = 0, b = 0, c = 0, d = 0;
  double extent = 0;  // how far from the corner the curve leaves each edge
  double radius = 0;
  double arcDegrees = 0;
};

CornerShape cornerShape(double radius, double budget) {
  CornerShape s;
  s.radius = std::min(radius, budget);
  double k = smoothing;
  s.extent = (1 + k) * s.radius;
  if (s.extent > budget) {
    // Too little room: give up smoothing before radius, so small shapes stay as round as asked.
    k = std::max(0.0, budget / s.radius - 1);
    s.extent = budget;
  }
  s.arcDegrees = 90 * (1 - k);
  const double arcLength = std::sin(radians(s.arcDegrees / 2)) * s.radius * std::sqrt(2.0);
  const double alpha = (90 - s.arcDegrees) / 2;
  const double p3ToP4 = s.radius * std::tan(radians(alpha / 2));
  const double beta = 45 * k;
  s.c = p3ToP4 * std::cos(radians(beta));
  s.d = s.c * std::tan(radians(beta));
  s.b = (s.extent - arcLength - s.c - s.d) / 3;
  s.a = 2 * s.b;
  return s;
}

struct Frame {
  QPointF corner, along, across;
  QPointF map(double x, double y, double extent) const { return corner + (x - extent) * along + y * across; }
};

void addCorner(QPainterPath& path, const Frame& f, const CornerShape& s) {
  const double e = s.extent;
  const double r = s.radius;
  auto at = [&](double x, double y) { return f.map(x, y, e); };
  path.lineTo(at(0, 0));
  // The arc's end points and tangents come from its circle, centred at (e - r, r); angle phi is
  // measured from the edge-parallel tangent point, so the arc spans alpha .. 90 - alpha.
  const double alpha = radians((90 - s.arcDegrees) / 2);
  const double phi1 = alpha;
  const double phi2 = radians(90) - alpha;
  const double cx = e - r, cy = r;
  const QPointF p1(cx + r * std::sin(phi1), cy - r * std::cos(phi1));
  const QPointF p2(cx + r * std::sin(phi2), cy - r * std::cos(phi2));
  path.cubicTo(at(s.a, 0), at(s.a + s.b, 0), at(p1.x(), p1.y()));
  const double sweep = phi2 - phi1;
  if (sweep > 1e-9) {
    const double h = 4.0 / 3.0 * std::tan(sweep / 4) * r;
    path.cubicTo(at(p1.x() + h * std::cos(phi1), p1.y() + h * std::sin(phi1)),
                 at(p2.x() - h * std::cos(phi2), p2.y() - h * std::sin(phi2)), at(p2.x(), p2.y()));
  }
  // The mirror image of the first ramp across the corner's diagonal, (x, y) -> (e - y, e - x).
  path.cubicTo(at(e, e - s.a - s.b), at(e, e - s.a), at(e, e));
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  const QRectF r = rect.normalized();
  if (r.isEmpty()) return path;
  const double budget = std::min(r.width(), r.height()) / 2;
  if (!(radius > 0)) {
    path.addRect(r);
    return path;
  }
  const CornerShape s = cornerShape(radius, budget);
  const Frame corners[] = {
      {r.topRight(), {1, 0}, {0, 1}},
      {r.bottomRight(), {0, 1}, {-1, 0}},
      {r.bottomLeft(), {-1, 0}, {0, -1}},
      {r.topLeft(), {0, -1}, {1, 0}},
  };
  path.moveTo(r.left() + s.extent, r.top());
  for (const Frame& f : corners) addCorner(path, f, s);
  path.closeSubpath();
  return path;
}

}  // namespace vantorel
