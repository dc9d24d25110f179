#pragma once
// Where everything of the welcome canvas lies: pure geometry from the canvas's size and the
// import button's, in points, shared by its painting and the tests.
#include <array>

#include <QRectF>
#include <QSizeF>

namespace vantorel {

inline constexpr double welcomeCanvasRadius = 30;
inline constexpr double sampleCardRadius = 28;
inline constexpr double sampleCardLean = -1.5;  // degrees, counter-clockwise on screen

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
  QRectF wash;  // below the title bar, to the card's bottom
  QRectF logoTile;
  QRectF glyph;                      // the square the brand glyph is drawn in
  std::array<QRectF, 3> textLines;   // top to bottom
  std::array<QRectF, 3> colorTiles;  // coral, teal, yellow
  std::array<QRectF, 3> tileDots;
};

[[nodiscard]] SampleCardLayout layoutSampleCard(QSizeF card);

}  // namespace vantorel
