/*
 * Fills a rectangle with the canvas colours along its diagonal, then blends a white glow over them
 * from the top-left corner.
 */
#include "composition/BackgroundPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace vantorel {

void paintCanvasBackground(QPainter& painter, const CanvasBackground& background, const QRectF& rect) {
  const std::vector<Color>& colors = background.colors;
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  const auto n = colors.size();
  for (size_t i = 0; i < n; ++i) {
    // Three colours land at 0, 0.5 and 1; a single one takes 0, which avoids dividing by zero.
    gradient.setColorAt(n == 1 ? 0.0 : double(i) / double(n - 1), colors[i].toQColor());
  }
  painter.fillRect(rect, gradient);

  // The glow's radii are absolute points: it covers less of a larger canvas.
  constexpr double startRadius = 30;
  constexpr double endRadius = 780;
  QRadialGradient glow(rect.topLeft(), endRadius);
  // The glow holds this strength within 30 points of the corner and fades from there.
  glow.setColorAt(startRadius / endRadius, Color::white().withOpacity(0.28).toQColor());
  glow.setColorAt(1.0, QColor(255, 255, 255, 0));
  painter.fillRect(rect, glow);
}

}  // namespace vantorel
