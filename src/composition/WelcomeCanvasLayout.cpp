/*
 * Derives rectangles by arithmetic alone, holding no state, so equal sizes give equal layouts. The
 * first function fits a card and a button into a canvas; the second divides a card of a given size
 * into its pieces. Neither calls the other, but the card's minimum height is summed from the same
 * constants that place those pieces.
 */
#include "composition/WelcomeCanvasLayout.h"

#include <algorithm>
#include <cmath>

namespace vantorel {
namespace {

// Column
constexpr double columnPadding = 44;
constexpr double columnSpacing = 24;

// Sample card
constexpr double cardMaxWidth = 620;
constexpr double cardRatio = 1.62;
constexpr double titleBarHeight = 42;
constexpr double contentPadding = 34;
constexpr double logoSide = 96;
constexpr double rowSpacing = 18;
constexpr double tileHeight = 72;
// The card's content never gets lower than its title bar plus the padded logo and tile rows.
constexpr double cardMinHeight = titleBarHeight + logoSide + rowSpacing + tileHeight + 2 * contentPadding;

// The finiteness test is needed because std::max(NaN, 0.0) returns NaN, which would spread through
// the sums; infinities become 0 too.
double nonNegative(double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; }

QRectF capsuleRect(double x, double centreY, double width, double height) {
  return {x, centreY - height / 2, width, height};
}

}  // namespace

WelcomeCanvasLayout layoutWelcomeCanvas(QSizeF canvas, QSizeF buttonSize) {
  const double width = nonNegative(canvas.width());
  const double height = nonNegative(canvas.height());
  const double buttonWidth = nonNegative(buttonSize.width());
  const double buttonHeight = nonNegative(buttonSize.height());

  const double offeredWidth = nonNegative(width - 2 * columnPadding);
  const double offeredHeight = nonNegative(height - 2 * columnPadding - columnSpacing - buttonHeight);
  // Both limits are compared as widths: a 600 × 500 canvas with a 40-point-high button offers 512
  // × 348, the height would allow 348 × 1.62 ≈ 564, so fitted is 512.
  const double fitted = std::min(offeredWidth, offeredHeight * cardRatio);
  const double cardWidth = std::min(fitted, cardMaxWidth);
  // The minimum is 296 points, reached once fitted drops below about 480; from there the height
  // stops following the width, and top can turn negative.
  const double cardHeight = std::max(fitted / cardRatio, cardMinHeight);

  const double columnHeight = cardHeight + columnSpacing + buttonHeight;
  const double top = (height - columnHeight) / 2;

  WelcomeCanvasLayout layout;
  layout.canvas = QRectF(0, 0, width, height);
  layout.sampleCard = QRectF((width - cardWidth) / 2, top, cardWidth, cardHeight);
  layout.importButton = QRectF((width - buttonWidth) / 2, top + cardHeight + columnSpacing, buttonWidth, buttonHeight);
  return layout;
}

SampleCardLayout layoutSampleCard(QSizeF card) {
  const double width = nonNegative(card.width());
  const double height = nonNegative(card.height());
  SampleCardLayout layout;

  layout.titleBar = QRectF(0, 0, width, titleBarHeight);
  const double barMiddle = titleBarHeight / 2;
  for (size_t i = 0; i < 3; ++i) {
    layout.windowDots[i] = capsuleRect(18 + double(i) * (11 + 8), barMiddle, 11, 11);
  }
  layout.titleCapsule = capsuleRect(width - 18 - 120, barMiddle, 120, 8);
  layout.wash = QRectF(0, titleBarHeight, width, nonNegative(height - titleBarHeight));

  // The padded content column is centred in the wash below the title bar.
  const double contentHeight = logoSide + rowSpacing + tileHeight;
  // The content is 186 points high, so a 296-point card gives 42 + 34 = 76, exactly contentPadding
  // below the title bar.
  const double top = titleBarHeight + (height - titleBarHeight - contentHeight) / 2;
  const double left = contentPadding;
  const double innerWidth = nonNegative(width - 2 * contentPadding);

  layout.logoTile = QRectF(left, top, logoSide, logoSide);
  layout.glyph = layout.logoTile.adjusted(10, 10, -10, -10);

  // Three lines, left-aligned, their group centred vertically on the logo tile.
  constexpr std::array<QSizeF, 3> lines{QSizeF(170, 12), QSizeF(220, 9), QSizeF(150, 9)};
  constexpr double lineSpacing = 10;
  // 12 + 9 + 9 repeats the heights in lines and has to change with them; the group is 50 high, so
  // it starts 23 below the logo's top.
  double lineY = top + (logoSide - (12 + 9 + 9 + 2 * lineSpacing)) / 2;
  for (size_t i = 0; i < 3; ++i) {
    layout.textLines[i] = QRectF(QPointF(left + logoSide + 14, lineY), lines[i]);
    lineY += lines[i].height() + lineSpacing;
  }

  constexpr double tileSpacing = 12;
  // Two gaps separate three tiles: a 620-point card has 552 inside its padding, giving tiles 176
  // wide. Too narrow a card gets zero-width tiles.
  const double tileWidth = nonNegative((innerWidth - 2 * tileSpacing) / 3);
  const double tileY = top + logoSide + rowSpacing;
  for (size_t i = 0; i < 3; ++i) {
    const QRectF tile(left + double(i) * (tileWidth + tileSpacing), tileY, tileWidth, tileHeight);
    layout.colorTiles[i] = tile;
    layout.tileDots[i] = QRectF(tile.left() + 12, tile.bottom() - 12 - 26, 26, 26);
  }
  return layout;
}

}  // namespace vantorel
