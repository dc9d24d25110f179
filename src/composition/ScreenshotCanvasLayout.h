#pragma once
// Where everything of the composed picture lies: a pure function of canvas size, image size and
// settings, shared by the renderer and the tests.
#include <array>
#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "model/CaptureSettings.h"

namespace vantorel {

// Every rectangle of the composition, in canvas points (origin top left), before the tilt.
struct ScreenshotCanvasLayout {
  QRectF canvas;
  QRectF card;                   // plate, border and shadow shape
  double plateRadius = 0;        // cornerRadius + 22
  std::optional<QRectF> topBar;  // present with the title bar
  QRectF screenshot;             // displayed frame of the scaled screenshot
  QPointF cardCentre;            // the tilt's pivot
  double bloomDiameter = 0;
  QPointF bloomACentre;
  QPointF bloomBCentre;
};

[[nodiscard]] ScreenshotCanvasLayout layoutScreenshotCanvas(QSizeF canvas, QSizeF image, const CaptureSettings& settings);

// Centres of the red, yellow and green dots of a title bar strip whose rectangle is bar.
[[nodiscard]] std::array<QPointF, 3> titleBarDotCentres(const QRectF& bar);
inline constexpr double titleBarHeight = 42;
inline constexpr double titleBarDotDiameter = 12;

}  // namespace vantorel
