/*
 * Fits the screenshot into the canvas, then places the rest around it. Margin and padding come off
 * the canvas first, then the title bar's height if shown, and the image is scaled to what remains.
 * The card is built outward from the scaled image and centred, so its size follows from the fit.
 */
#include "composition/ScreenshotCanvasLayout.h"

#include <algorithm>
#include <cmath>

namespace vantorel {
namespace {

constexpr double outerMargin = 46;
constexpr double plateExtraRadius = 22;
constexpr double titleBarInset = 18;
constexpr double titleBarDotSpacing = 8;
constexpr QPointF bloomAOffset(-260, -190);
constexpr QPointF bloomBOffset(310, 210);

}  // namespace

ScreenshotCanvasLayout layoutScreenshotCanvas(QSizeF canvas, QSizeF image, const CaptureSettings& settings) {
  ScreenshotCanvasLayout layout;
  const double W = canvas.width(), H = canvas.height();
  const double p = settings.padding;
  layout.canvas = QRectF(QPointF(0, 0), canvas);
  layout.cardCentre = QPointF(W / 2, H / 2);
  layout.plateRadius = settings.cornerRadius + plateExtraRadius;

  const double contentW = std::max(0.0, W - 2 * outerMargin - 2 * p);
  const double contentH = std::max(0.0, H - 2 * outerMargin - 2 * p);
  const bool bar = settings.showTopBar;
  const double offeredH = bar ? std::max(0.0, contentH - titleBarHeight) : contentH;

  double scale = 0;
  // The smaller ratio keeps the proportions and may enlarge a small image. With canvas 1000 × 700,
  // padding 40 and the bar, 828 × 486 is offered, so 1600 × 900 scales by 0.5175 to 828 × 465.75.
  if (image.width() > 0 && image.height() > 0) scale = std::min(contentW / image.width(), offeredH / image.height());
  if (!std::isfinite(scale) || scale < 0) scale = 0;
  const double shotW = image.width() * scale, shotH = image.height() * scale;

  // With a bar the card keeps the full content width and a narrower shot is centred in it; without
  // one the card hugs the shot.
  const double stackW = bar ? contentW : shotW;
  const double stackH = (bar ? titleBarHeight : 0) + shotH;
  const double cardW = std::max(0.0, stackW + 2 * p), cardH = std::max(0.0, stackH + 2 * p);
  layout.card = QRectF(W / 2 - cardW / 2, H / 2 - cardH / 2, cardW, cardH);

  const QPointF content = layout.card.topLeft() + QPointF(p, p);
  if (bar) layout.topBar = QRectF(content, QSizeF(contentW, titleBarHeight));
  layout.screenshot = QRectF(content.x() + (stackW - shotW) / 2, content.y() + (bar ? titleBarHeight : 0), shotW, shotH);

  layout.bloomDiameter = std::min(W, H);
  layout.bloomACentre = layout.cardCentre + bloomAOffset;
  layout.bloomBCentre = layout.cardCentre + bloomBOffset;
  return layout;
}

std::array<QPointF, 3> titleBarDotCentres(const QRectF& bar) {
  std::array<QPointF, 3> centres;
  for (int i = 0; i < 3; ++i) {
    // Puts the centres 24, 44 and 64 points from the bar's left edge.
    const double x = titleBarInset + titleBarDotDiameter / 2 + i * (titleBarDotDiameter + titleBarDotSpacing);
    centres[size_t(i)] = bar.topLeft() + QPointF(x, bar.height() / 2);
  }
  return centres;
}

}  // namespace vantorel
