#pragma once
// The logo's ring of six arcs joined by chords, open on the right.
#include <QPainterPath>
#include <QRectF>

namespace vantorel {

struct ApertureMark {
  [[nodiscard]] QPainterPath path(const QRectF& rect) const;
};

}  // namespace vantorel
