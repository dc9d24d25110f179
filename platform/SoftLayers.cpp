/*
 * Fills a disc or a shifted shape in one plain colour without an outline. Each drawing function
 * saves and restores the painter, so the caller's pen and brush survive.
 */
#include "platform/SoftLayers.h"

#include <QPainter>

namespace vantorel {

QImage gaussianBlurred(const QImage& image, double) { return image; }

void drawBlurredDisc(QPainter& painter, QPointF centre, double radius, const QColor& color, double) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(centre, radius, radius);
  painter.restore();
}

void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double, QPointF offset) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(shape.translated(offset));
  painter.restore();
}

}  // namespace vantorel
