#pragma once
// What the preview shows while no screenshot is loaded: the chosen gradient, two blooms, a
// sample window card and room for the "Import Screenshot" button, which the preview supplies as
// a real control placed at layout().importButton.
#include <QSizeF>

#include "composition/WelcomeCanvasLayout.h"
#include "model/CaptureSettings.h"

class QPainter;

namespace vantorel {

class WelcomePictureCache;

struct WelcomeCanvas {
  CaptureSettings settings;  // only background is used

  // Paints the canvas into (0, 0, size), and its rim and shadow just outside it, everything but
  // the import button itself. The outer shadow is faint and soft: a caller's margin of at least
  // 22 points keeps its visible part.
  // The finished picture is kept in cache, which the caller holds, for the last few (size,
  // background, button, device scale) combinations and blitted again while the painter only
  // translates and scales, since the picture never changes between repaints.
  void paint(QPainter& painter, QSizeF size, QSizeF buttonSize, WelcomePictureCache& cache) const;
  // The same picture, always painted afresh.
  void paintUncached(QPainter& painter, QSizeF size, QSizeF buttonSize) const;
};

}  // namespace vantorel
