#include "composition/WelcomeCanvas.h"

// Sections: colours · shared pieces · the sample card · a fresh painting of the whole canvas.
// The held picture is composition/WelcomePictureCache.cpp.

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "composition/BackgroundPainting.h"
#include "composition/BrandGlyph.h"
#include "composition/WelcomeCanvasPainting.h"
#include "model/Color.h"
#include "raster/ContinuousRoundedRect.h"
#include "raster/SoftShapes.h"

namespace vantorel {
namespace {

// Light-appearance label colours, standing in for the primary and secondary foreground styles.
constexpr Color primaryLabel = Color::black().withOpacity(0.85);
constexpr Color secondaryLabel = Color::black().withOpacity(0.5);

constexpr Color washBottom{0.95, 0.97, 1.0};
constexpr Color logoTileColor{0.12, 0.14, 0.17};
constexpr std::array<Color, 3> tileColors{Color{0.98, 0.51, 0.40}, Color{0.35, 0.78, 0.72}, Color{0.98, 0.80, 0.43}};

QPainterPath capsule(const QRectF& rect) { return continuousRoundedRect(rect, std::min(rect.width(), rect.height()) / 2); }

// A single colour's soft gradient: a touch lighter at the top, a touch darker at the bottom.
QLinearGradient softGradient(const Color& color, const QRectF& rect) {
  auto mix = [&](const Color& toward, double amount) {
    return Color{color.red + (toward.red - color.red) * amount, color.green + (toward.green - color.green) * amount,
                 color.blue + (toward.blue - color.blue) * amount, color.opacity};
  };
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, mix(Color::white(), 0.14).toQColor());
  gradient.setColorAt(1, mix(Color::black(), 0.06).toQColor());
  return gradient;
}

}  // namespace

QColor canvasShadowColour() { return Color::black().withOpacity(0.08).toQColor(); }
QPen canvasRimPen() { return QPen(Color::white().withOpacity(0.4).toQColor(), 1); }

bool isUsableCanvasSize(QSizeF size) {
  return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

QPolygonF insideRoundedRect(const QRectF& r, double corner) {
  const double d = std::min({corner, r.width() / 2, r.height() / 2});
  return QPolygonF({QPointF(r.left() + d, r.top()), QPointF(r.right() - d, r.top()), QPointF(r.right(), r.top() + d),
                    QPointF(r.right(), r.bottom() - d), QPointF(r.right() - d, r.bottom()),
                    QPointF(r.left() + d, r.bottom()), QPointF(r.left(), r.bottom() - d), QPointF(r.left(), r.top() + d)});
}

void paintWelcomeBlooms(QPainter& painter, const QRectF& canvas) {
  // Both blooms are discs of the canvas's shorter side, centred, then moved.
  const double bloomRadius = std::min(canvas.width(), canvas.height()) / 2;
  drawBlurredDisc(painter, canvas.center() + QPointF(-310, -180), bloomRadius, Color::white().withOpacity(0.28).toQColor(), 90);
  drawBlurredDisc(painter, canvas.center() + QPointF(330, 230), bloomRadius, Color::black().withOpacity(0.12).toQColor(), 120);
}

void paintSampleCard(QPainter& painter, const QRectF& card) {
  const SampleCardLayout layout = layoutSampleCard(card.size());
  const QPointF origin = card.topLeft();
  const QPainterPath shape = continuousRoundedRect(card, sampleCardRadius);

  // The lean turns the shadow with the card, so it falls along the card's own downward axis.
  painter.save();
  const QPointF pivot = card.center();
  painter.translate(pivot);
  painter.rotate(sampleCardLean);
  painter.translate(-pivot);

  // The opaque card is filled over its own shadow; the part under it is never drawn. The curve
  // of a continuous corner starts about 1.5 radii from the corner.
  SoftShape::make(shape.translated(0, 24), painter.deviceTransform(), 42, paintedDeviceRect(painter))
      .draw(painter, Color::black().withOpacity(0.22).toQColor(),
            painter.deviceTransform().map(insideRoundedRect(card, 2 * sampleCardRadius)));

  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  painter.fillPath(shape, Color::white().toQColor());
  painter.translate(origin);

  painter.fillRect(layout.titleBar, Color::black().withOpacity(0.06).toQColor());
  const std::array<Color, 3> dotColors{Color::systemRed(), Color::systemYellow(), Color::systemGreen()};
  for (size_t i = 0; i < 3; ++i) {
    painter.setBrush(dotColors[i].withOpacity(0.92).toQColor());
    painter.drawEllipse(layout.windowDots[i]);
  }
  painter.fillPath(capsule(layout.titleCapsule), secondaryLabel.withOpacity(0.22).toQColor());

  const QRectF& wash = layout.wash;
  QLinearGradient washGradient(wash.topLeft(), wash.bottomLeft());
  washGradient.setColorAt(0, Color::white().toQColor());
  washGradient.setColorAt(1, washBottom.toQColor());
  painter.fillRect(wash, washGradient);

  painter.fillPath(continuousRoundedRect(layout.logoTile, 18), logoTileColor.toQColor());
  BrandGlyph{}.paint(painter, layout.glyph);

  const std::array<Color, 3> lineColors{primaryLabel.withOpacity(0.72), secondaryLabel.withOpacity(0.26),
                                        secondaryLabel.withOpacity(0.18)};
  for (size_t i = 0; i < 3; ++i) {
    painter.fillPath(capsule(layout.textLines[i]), lineColors[i].toQColor());
  }
  for (size_t i = 0; i < 3; ++i) {
    const QRectF& tile = layout.colorTiles[i];
    painter.fillPath(continuousRoundedRect(tile, 18), softGradient(tileColors[i], tile));
    painter.setBrush(Color::white().withOpacity(0.42).toQColor());
    painter.drawEllipse(layout.tileDots[i]);
  }
  painter.restore();

  // The rim is laid over the clipped card, so its outer half shows.
  painter.strokePath(shape, QPen(Color::white().withOpacity(0.58).toQColor(), 1));
  painter.restore();
}

void WelcomeCanvas::paintUncached(QPainter& painter, QSizeF size, QSizeF buttonSize) const {
  if (!isUsableCanvasSize(size)) return;
  const WelcomeCanvasLayout layout = layoutWelcomeCanvas(size, buttonSize);
  const QRectF canvas = layout.canvas;
  const QPainterPath shape = continuousRoundedRect(canvas, welcomeCanvasRadius);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setPen(Qt::NoPen);

  // Cast by the clipped canvas onto whatever surrounds it; the opaque canvas hides the rest.
  drawShadow(painter, shape, canvasShadowColour(), canvasShadowBlur, QPointF(0, canvasShadowDrop));

  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  paintCanvasBackground(painter, settings.background, canvas);

  paintWelcomeBlooms(painter, canvas);
  paintSampleCard(painter, layout.sampleCard);
  painter.restore();

  painter.strokePath(shape, canvasRimPen());
  painter.restore();
}

}  // namespace vantorel
