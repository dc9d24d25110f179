#pragma once
// The rows of a rectangle that lie well inside a convex polygon, in bands, and what they leave out.
#include <vector>

#include <QPolygonF>
#include <QRect>
#include <QRegion>

namespace vantorel {

// Rows [top, top + rows) whose pixels [x0, x1) all lie well inside a convex polygon (a pixel and a
// half in from its outline), in bands of a few rows over rect: what an opaque shape painted later
// covers anyway, or what a faster loop may paint instead of the painter.
struct InteriorBand {
  int top, rows, x0, x1;
};
[[nodiscard]] std::vector<InteriorBand> interiorBands(const QRect& rect, const QPolygonF& convex);
// The part of rect that bands leave out.
[[nodiscard]] QRegion outsideBands(const QRect& rect, const std::vector<InteriorBand>& bands);

}  // namespace vantorel
