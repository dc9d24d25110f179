/*
 * Draws a layered logo tile: a diagonal gradient, a tilted translucent card with its shadow, an
 * upright ring mark and a small dot. The square from frame feeds both the outline and the
 * painting, so a shadow cast from the outline matches the drawn tile. Layers go on back to front,
 * placed from the tile's centre and clipped to its shape.
 */
#include "composition/BrandGlyph.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "composition/ApertureMark.h"
#include "model/Color.h"
#include "raster/ContinuousRoundedRect.h"
#include "raster/SoftShapes.h"

namespace vantorel {

namespace {

// In points like the card's sizes, so a larger tile has proportionally tighter corners.
constexpr double tileRadius = 24;

constexpr Color tileTop{0.95, 0.98, 1.0};
constexpr Color tileMiddle{0.49, 0.79, 0.92};
constexpr Color tileBottom{0.96, 0.48, 0.5};
constexpr Color amber{1.0, 0.78, 0.32};

constexpr double cardWidth = 48;
constexpr double cardHeight = 38;
constexpr double cardRadius = 16;
constexpr double cardTurn = -8;  // degrees, counter-clockwise on screen
constexpr double cardShadowRadius = 12;
constexpr QPointF cardShadowOffset{0, 7};

constexpr double markSide = 29;
constexpr QPointF markOffset{4, 0};
constexpr double markLineWidth = 3.2;

constexpr double dotDiameter = 8;
constexpr QPointF dotOffset{25, -24};

QRectF centredRect(QPointF centre, double width, double height) {
  return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

}  // namespace

QRectF BrandGlyph::frame(const QRectF& container) {
  // A container with a negative side gives an empty square, which paint then skips.
  const double side = std::max(0.0, std::min(container.width(), container.height()));
  return centredRect(container.center(), side, side);
}

QPainterPath BrandGlyph::outline(const QRectF& container) {
  return continuousRoundedRect(frame(container), tileRadius);
}

void BrandGlyph::paint(QPainter& painter, const QRectF& container) const {
  const QRectF tile = frame(container);
  // Written as a negated comparison so that NaN is turned away too; returning before save keeps
  // the painter's state stack balanced.
  if (!(tile.width() > 0) || !std::isfinite(tile.width()) || !std::isfinite(tile.x()) || !std::isfinite(tile.y())) {
    return;
  }
  const QPainterPath tileShape = outline(container);
  const QPointF centre = tile.center();

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Intersecting keeps a clip the caller has already set.
  painter.setClipPath(tileShape, Qt::IntersectClip);
  painter.setPen(Qt::NoPen);

  QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
  gradient.setColorAt(0.0, tileTop.toQColor());
  gradient.setColorAt(0.5, tileMiddle.toQColor());
  gradient.setColorAt(1.0, tileBottom.toQColor());
  painter.fillPath(tileShape, gradient);

  // The shadow follows the turn, so it is cast by the turned card and falls straight down.
  QTransform turn;
  turn.translate(centre.x(), centre.y());
  turn.rotate(cardTurn);
  // The call written last acts on points first: the centre moves to the origin, the turn happens
  // there, and the first translation moves it back.
  turn.translate(-centre.x(), -centre.y());
  const QPainterPath card = turn.map(continuousRoundedRect(centredRect(centre, cardWidth, cardHeight), cardRadius));
  drawShadow(painter, card, Color::black().withOpacity(0.16).toQColor(), cardShadowRadius, cardShadowOffset);
  painter.fillPath(card, Color::white().withOpacity(0.92).toQColor());

  QPen markPen(Color::black().withOpacity(0.72).toQColor(), markLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  markPen.setMiterLimit(10);
  painter.strokePath(ApertureMark{}.path(centredRect(centre + markOffset, markSide, markSide)), markPen);

  painter.setBrush(amber.toQColor());
  // No outline is drawn, as strokePath left the painter's own pen at NoPen. The dot reaches 25 + 4
  // = 29 points right of the centre, so a tile under 58 points wide cuts it.
  painter.drawEllipse(centredRect(centre + dotOffset, dotDiameter, dotDiameter));

  painter.restore();
}

}  // namespace vantorel
