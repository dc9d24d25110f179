/*
 * Collects the layout, settings and scale values that decide whether a cached layer still fits,
 * filled in by position in each key's member order.
 */
#include "composition/CanvasLayerKeys.h"

namespace vantorel {
namespace {

CardPlacement placement(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double scale, QSize pixels) {
  return {L.cardCentre, s.rotation, scale, pixels};
}

}  // namespace

BackdropKey backdropKey(QSizeF size, double scale, const CaptureSettings& s) {
  // No tilt or card position enters, so turning the card alone keeps the backdrop.
  return {size, scale, s.background, s.glassHighlight};
}

BorderKey borderKey(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double scale, QSize pixels) {
  return {L.card, L.plateRadius, placement(L, s, scale, pixels)};
}

ShadowKey shadowKey(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double scale, QSize pixels) {
  // The blur is stored clamped: radii of -3 and 0 both give 0 and match.
  return {L.card,     L.screenshot,  L.plateRadius, s.cornerRadius, L.topBar,
          s.showBorder, shadowSigma(s), placement(L, s, scale, pixels)};
}

OutlinesKey outlinesKey(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double scale, QSize pixels) {
  // The two radii are both doubles, so swapping them would still compile.
  return {L.canvas, L.card, L.screenshot, L.topBar, L.plateRadius, s.cornerRadius, placement(L, s, scale, pixels)};
}

}  // namespace vantorel
