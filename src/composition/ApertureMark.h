#pragma once
// The logo's ring of six arcs joined by chords, open on the right.
#include <QPainterPath>
#include <QRectF>

namespace vantorel {

struct ApertureMark {
  // One open subpath: six 42° arcs of the circle centred in rect with radius 0.42 × its shorter
  // side, joined by five straight chords, with an 18° opening straddling 0° (pointing right).
  // Angles grow clockwise on screen because y grows downward.
  [[nodiscard]] QPainterPath path(const QRectF& rect) const;
};

}  // namespace vantorel
