#pragma once
// The application's logo tile, drawn from vector primitives at any size.
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace vantorel {

struct BrandGlyph {
  // The largest square inside container, centred: the glyph's frame.
  [[nodiscard]] static QRectF frame(const QRectF& container);
  // The tile's rounded square in frame(container): the glyph's whole outline, for a caller that
  // casts a shadow of the glyph.
  [[nodiscard]] static QPainterPath outline(const QRectF& container);
  // Draws the glyph in frame(container), clipped to outline(container). Only the tile scales;
  // the card, mark, dot, their offsets and the shadow keep their sizes in points.
  void paint(QPainter& painter, const QRectF& container) const;
};

}  // namespace vantorel
