/*
 * Tells keyboard focus from other focus and draws the halo for it. FocusHoverTracker filters its
 * control's events, keeps one flag and requests repaints; the control's paint code then asks
 * showsRing() before calling paintFocusRing(). The filter consumes nothing, so the control still
 * handles each event itself.
 */
#include "widgets/FocusRing.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "raster/ContinuousRoundedRect.h"
#include "widgets/Palette.h"

namespace vantorel {

bool showsFocusRing(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void paintFocusRing(QPainter& painter, const QRectF& bezel, double radius) {
  // A stroke centred half a ring width outside the bezel, so the ring hugs the bezel's edge and
  // never covers its content.
  const double half = palette::focusRingWidth / 2;
  const QRectF ring = bezel.adjusted(-half, -half, half, half);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(palette::focusRing(), palette::focusRingWidth));
  // The radius grows with the rectangle to keep the corners concentric: a bezel radius of 6 gives
  // 7.5 here.
  painter.drawPath(continuousRoundedRect(ring, radius + half));
  painter.restore();
}

FocusHoverTracker::FocusHoverTracker(QWidget* control) : QObject(control), control_(control) {
  control->setAttribute(Qt::WA_Hover);
  control->installEventFilter(this);
}

// The flag survives a window switch, so hasFocus() is what hides the ring meanwhile.
bool FocusHoverTracker::showsRing() const { return keyboardFocus_ && control_->hasFocus(); }

bool FocusHoverTracker::eventFilter(QObject* watched, QEvent* event) {
  if (watched != control_) return false;
  switch (event->type()) {
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // A returning window says nothing about the origin of the focus, so the earlier flag
      // decides: Tab, away and back stays true.
      keyboardFocus_ = showsFocusRing(reason) || (keyboardFocus_ && reason == Qt::ActiveWindowFocusReason);
      control_->update();
      break;
    }
    case QEvent::FocusOut:
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) keyboardFocus_ = false;
      control_->update();
      break;
    case QEvent::Enter:
    case QEvent::Leave:
      control_->update();
      break;
    default:
      break;
  }
  return false;
}

}  // namespace vantorel
