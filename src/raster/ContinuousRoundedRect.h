#pragma once
// The smooth-curvature ("continuous") rounded rectangle used everywhere a rounded shape is drawn.
#include <QPainterPath>
#include <QRectF>

namespace vantorel {

// A closed path around rect with corners of the given radius in points.
[[nodiscard]] QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

}  // namespace vantorel
