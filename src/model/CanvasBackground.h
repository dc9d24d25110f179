#pragma once
// The colours of a canvas gradient, and how they are drawn.
#include <vector>

#include "model/Color.h"

class QPainter;
class QRectF;

namespace vantorel {

struct CanvasBackground {
  std::vector<Color> colors;  // gradient colours from its start (top left) to its end (bottom right)

  friend bool operator==(const CanvasBackground&, const CanvasBackground&) = default;

  // Draws the diagonal gradient and its top-left glow into rect. Lengths are absolute points.
  void paint(QPainter& painter, const QRectF& rect) const;
};

}  // namespace vantorel
