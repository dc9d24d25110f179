#pragma once
// What the preview shows while no screenshot is loaded: the chosen gradient, two blooms, a
// sample window card and room for the "Import Screenshot" button, which the preview supplies as
// a real control placed at layout().importButton.
#include <array>

#include <QRectF>
#include <QSizeF>

#include "model/CaptureSettings.h"

class QPainter;

namespace vantorel {

struct WelcomeCanvasLayout {
  QRectF canvas;
  QRectF sampleCard;    // before its −1.5° lean
  QRectF importButton;  // where the button control goes, at its natural size
};

// buttonSize: the import button's natural size in points. The column of card, 24-point gap and
// button is centred in the canvas; when it is taller than the canvas it overflows both edges
// equally.
[[nodiscard]] WelcomeCanvasLayout layoutWelcomeCanvas(QSizeF canvas, QSizeF buttonSize);

// The sample card's pieces in the card's own coordinates (origin at its top-left corner).
struct SampleCardLayout {
  QRectF titleBar;
  std::array<QRectF, 3> windowDots;  // red, yellow, green
  QRectF titleCapsule;
  QRectF logoTile;
  QRectF glyph;                      // the square the brand glyph is drawn in
  std::array<QRectF, 3> textLines;   // top to bottom
  std::array<QRectF, 3> colorTiles;  // coral, teal, yellow
  std::array<QRectF, 3> tileDots;
};

[[nodiscard]] SampleCardLayout layoutSampleCard(QSizeF card);

struct WelcomeCanvas {
  CaptureSettings settings;  // only background is used

  // Paints the canvas into (0, 0, size), and its rim and shadow just outside it, everything but
  // the import button itself. The outer shadow is faint and soft: a caller's margin of at least
  // 22 points keeps its visible part.
  // The finished picture is kept for the last few (size, background, button, device scale)
  // combinations and blitted again while the painter only translates and scales, since the
  // picture never changes between repaints.
  void paint(QPainter& painter, QSizeF size, QSizeF buttonSize) const;
  // The same picture, always painted afresh.
  void paintUncached(QPainter& painter, QSizeF size, QSizeF buttonSize) const;
};

}  // namespace vantorel
