#pragma once
// What the preview shows while no screenshot is loaded: the chosen gradient, two blooms, a
// sample window card and room for the "Import Screenshot" button, which the preview supplies as
// a real control placed at layout().importButton.
#include <QRectF>
#include <QSizeF>

#include "Shared/composition/CaptureSettings.h"

class QPainter;

namespace vantorel {

struct WelcomeCanvasLayout {
  QRectF canvas;
  QRectF sampleCard;    // before its −1.5° lean
  QRectF importButton;  // where the button control goes, at its natural size
};

// buttonSize: the import button's natural size in points.
[[nodiscard]] WelcomeCanvasLayout layoutWelcomeCanvas(QSizeF canvas, QSizeF buttonSize);

struct WelcomeCanvas {
  CaptureSettings settings;  // only background is used

  // Paints the canvas into (0, 0, size), and its rim and shadow just outside it, everything but
  // the import button itself.
  void paint(QPainter& painter, QSizeF size, QSizeF buttonSize) const;
};

}  // namespace vantorel
