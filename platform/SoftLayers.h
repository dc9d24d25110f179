#pragma once
// Soft, blurred layers: Gaussian blur (standard deviation = the radius), blurred discs and drop
// shadows. Large radii are never blurred at full resolution.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace vantorel {

// A copy of a premultiplied image blurred by a Gaussian of standard deviation sigma pixels.
[[nodiscard]] QImage gaussianBlurred(const QImage& image, double sigma);

// A filled disc of the given radius, blurred by sigma, centred at centre (painter coordinates).
void drawBlurredDisc(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma);

// The shadow of shape: shape filled with color, blurred by sigma and moved by offset, all in
// painter coordinates (the painter's transform applies to the whole shadow).
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double sigma, QPointF offset);

}  // namespace vantorel
