#pragma once
// The application's logo tile, drawn from vector primitives at any size.
#include <QRectF>

class QPainter;

namespace vantorel {

struct BrandGlyph {
  // The largest square inside container, centred: the glyph's frame.
  [[nodiscard]] static QRectF frame(const QRectF& container);
  // Draws the glyph in frame(container), clipped to its rounded tile.
  void paint(QPainter& painter, const QRectF& container) const;
};

}  // namespace vantorel
