#include "platform/widgets/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/ContinuousRoundedRect.h"
#include "platform/widgets/Palette.h"

namespace vantorel {

bool showsFocusRing(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void paintFocusRing(QPainter& painter, const QRectF& bezel, double radius) {
  // A stroke centred half a ring width outside the bezel, so the ring hugs the bezel's edge and
  // never covers its content.
  const double half = palette::focusRingWidth / 2;
  // With a ring width of 3 the path lies 1.5 outside the bezel, so the stroke covers 0 to 3
  // outside it and just fits palette::focusMargin.
  const QRectF ring = bezel.adjusted(-half, -half, half, half);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(palette::focusRing(), palette::focusRingWidth));
  painter.drawPath(continuousRoundedRect(ring, radius + half));
  painter.restore();
}

}  // namespace vantorel
