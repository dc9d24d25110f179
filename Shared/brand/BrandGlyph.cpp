/*
 * Fills the largest centred square of a container with one flat colour; a 100 × 60 container at
 * the origin gives a 60-point square at (20, 0).
 */
#include "Shared/brand/BrandGlyph.h"

#include <QPainter>
#include <algorithm>

namespace vantorel {

QRectF BrandGlyph::frame(const QRectF& container) {
  const double side = std::min(container.width(), container.height());
  return QRectF(container.center().x() - side / 2, container.center().y() - side / 2, side, side);
}

void BrandGlyph::paint(QPainter& painter, const QRectF& container) const {
  painter.fillRect(frame(container), QColor(125, 200, 235));
}

}  // namespace vantorel
