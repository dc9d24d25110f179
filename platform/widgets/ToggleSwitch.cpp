/*
 * Draws a checkable button as one line of text: title at the left, on or off at the right, from
 * the checked state that QAbstractButton keeps and toggles.
 */
#include "platform/widgets/ToggleSwitch.h"

#include <QPainter>

namespace vantorel {

ToggleSwitch::ToggleSwitch(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setCheckable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return {200, 24}; }

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
  p.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight, isChecked() ? "on" : "off");
}

}  // namespace vantorel
