/*
 * Builds a path with one radius for all corners, held between zero and half the shorter side.
 */
#include "platform/ContinuousRoundedRect.h"

#include <algorithm>

namespace vantorel {

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  path.addRoundedRect(rect, r, r);
  return path;
}

}  // namespace vantorel
