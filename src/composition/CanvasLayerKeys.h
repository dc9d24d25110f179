#pragma once
// What each cached layer of the composed picture depends on. A cached layer is used again only
// while its key compares equal to the frame's, so a key holds every input its layer is made
// from: one left out would leave an old layer in a new picture.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <algorithm>
#include <optional>

#include "composition/ScreenshotCanvasLayout.h"
#include "model/CanvasBackground.h"
#include "model/CaptureSettings.h"

namespace vantorel {

// The shadow's blur, a Gaussian's standard deviation in points; a negative radius blurs nothing.
[[nodiscard]] inline double shadowSigma(const CaptureSettings& s) { return std::max(0.0, s.shadowRadius); }

// Background and blooms at reduced resolution, and the plate's material blurred from them: one
// look at one canvas size (points) and scale.
struct BackdropKey {
  QSizeF size;
  double scale = 0;
  CanvasBackground background;
  bool blooms = false;

  friend bool operator==(const BackdropKey&, const BackdropKey&) = default;
};

// Where the card lies on the canvas: its tilt's pivot and angle (points, degrees), and the
// canvas's scale and device pixels. Every layer drawn along the card's outline depends on it.
struct CardPlacement {
  QPointF centre;
  double rotation = 0;
  double scale = 0;
  QSize pixels;

  friend bool operator==(const CardPlacement&, const CardPlacement&) = default;
};

// The border's coverage: the plate's outline where it lies on the canvas. Preset, bloom, shadow
// and screenshot changes keep it.
struct BorderKey {
  QRectF card;
  double plateRadius = -1;
  CardPlacement placement;

  friend bool operator==(const BorderKey&, const BorderKey&) = default;
};

// The group's blurred alpha: the card's shapes, the blur and the card's place. Preset, bloom and
// screenshot changes keep it.
struct ShadowKey {
  QRectF card, screenshot;
  double plateRadius = -1, cornerRadius = 0;
  std::optional<QRectF> topBar;
  bool border = false;
  double sigma = -1;
  CardPlacement placement;

  friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
};

// Every filled outline's coverage: the frame's geometry. Preset, bloom, shadow, border and image
// changes keep it.
struct OutlinesKey {
  QRectF canvas, card, screenshot;
  std::optional<QRectF> topBar;
  double plateRadius = -1, cornerRadius = 0;
  CardPlacement placement;

  friend bool operator==(const OutlinesKey&, const OutlinesKey&) = default;
};

// The keys of a frame of size points at scale, laid out as L, covering pixels device pixels.
[[nodiscard]] BackdropKey backdropKey(QSizeF size, double scale, const CaptureSettings& s);
[[nodiscard]] BorderKey borderKey(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double scale, QSize pixels);
[[nodiscard]] ShadowKey shadowKey(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double scale, QSize pixels);
[[nodiscard]] OutlinesKey outlinesKey(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double scale,
                                      QSize pixels);

}  // namespace vantorel
