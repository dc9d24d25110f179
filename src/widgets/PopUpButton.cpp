/*
 * Paints a combo box by hand, as a white bezel, the elided current text and an accent badge, while
 * QComboBox keeps the items, the selection and the list. The mouse handlers record pressed_ and
 * request a repaint before passing the event on; the focus tracker requests the repaints for hover
 * and focus. sizeHint() and paintEvent() lay out the same row from the same constants, so a
 * changed padding has to fit both.
 */
#include "widgets/PopUpButton.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "raster/ContinuousRoundedRect.h"
#include "widgets/Fonts.h"
#include "widgets/FocusRing.h"
#include "widgets/Palette.h"

namespace vantorel {
namespace {
constexpr int bezelHeight = 22;
constexpr double radius = 6;
constexpr int textPadding = 9;
constexpr double badgeSize = 16;
constexpr double badgeInset = 3;
}  // namespace

PopUpButton::PopUpButton(QWidget* parent) : QComboBox(parent), focus_(new FocusHoverTracker(this)) {
  setFont(fonts::body());
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The open list highlights in the accent, like every other selection the app shows.
  QPalette listPalette = view()->palette();
  listPalette.setColor(QPalette::Highlight, palette::accent());
  listPalette.setColor(QPalette::HighlightedText, Qt::white);
  view()->setPalette(listPalette);
  view()->setFont(font());
}

QSize PopUpButton::sizeHint() const {
  const QFontMetricsF fm(font());
  int widest = 0;
  // Measures every item, not just the current one, so choosing another never changes the width.
  for (int i = 0; i < count(); ++i) widest = std::max(widest, int(std::ceil(fm.horizontalAdvance(itemText(i)))) + 1);
  // With a widest item of 50 this gives 9 + 50 + 8 + 19 = 86; paintEvent() then leaves 86 - 19 - 6
  // - 9 = 52 for the text, enough to avoid eliding it.
  const int width = textPadding + widest + 8 + int(badgeSize + badgeInset);
  return {std::max(width, 60) + 2 * palette::focusMargin, std::max(bezelHeight, int(std::ceil(fm.height())) + 6) + 2 * palette::focusMargin};
}

QSize PopUpButton::minimumSizeHint() const { return sizeHint(); }

// An ignored wheel event goes on to the parent, so scrolling across the button cannot change the
// choice.
void PopUpButton::wheelEvent(QWheelEvent* event) { event->ignore(); }

void PopUpButton::mousePressEvent(QMouseEvent* event) {
  // Assigned for every button, so a press with another one clears the pressed look.
  pressed_ = event->button() == Qt::LeftButton;
  update();
  QComboBox::mousePressEvent(event);
}

void PopUpButton::mouseReleaseEvent(QMouseEvent* event) {
  pressed_ = false;
  update();
  QComboBox::mouseReleaseEvent(event);
}

void PopUpButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(palette::disabledOpacity);
  const double m = palette::focusMargin;
  // The margin equals the ring's width, which leaves the ring just enough room inside the widget.
  const QRectF bezel = QRectF(rect()).adjusted(m, m, -m, -m);

  // A raised white bezel: a soft contact shadow, the fill and a hairline.
  p.fillPath(continuousRoundedRect(bezel.translated(0, 0.6), radius), QColor(0, 0, 0, 24));
  const bool hovered = isEnabled() && underMouse();
  p.fillPath(continuousRoundedRect(bezel, radius), pressed_ ? QColor(236, 236, 240) : hovered ? QColor(250, 250, 252) : Qt::white);
  p.setPen(QPen(palette::hairline(), 0.7));
  p.setBrush(Qt::NoBrush);
  // Inset by half the 0.7 pen, so the hairline stays within the bezel's fill.
  p.drawPath(continuousRoundedRect(bezel.adjusted(0.35, 0.35, -0.35, -0.35), radius - 0.35));

  const QRectF badge(bezel.right() - badgeInset - badgeSize, bezel.center().y() - badgeSize / 2, badgeSize, badgeSize);
  p.fillPath(continuousRoundedRect(badge, 4), pressed_ ? palette::accentPressed() : palette::accent());
  // Up and down chevrons: the menu can open either way from the selected item.
  QPen chevronPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(chevronPen);
  const QPointF c = badge.center();
  const double w = 3.0, h = 2.0, gap = 1.6;
  QPainterPath chevrons;
  chevrons.moveTo(c.x() - w, c.y() - gap);
  chevrons.lineTo(c.x(), c.y() - gap - h);
  chevrons.lineTo(c.x() + w, c.y() - gap);
  chevrons.moveTo(c.x() - w, c.y() + gap);
  chevrons.lineTo(c.x(), c.y() + gap + h);
  chevrons.lineTo(c.x() + w, c.y() + gap);
  p.drawPath(chevrons);

  const QRectF textRect(bezel.left() + textPadding, bezel.top(), badge.left() - 6 - bezel.left() - textPadding, bezel.height());
  p.setPen(palette::label());
  p.setFont(font());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             fontMetrics().elidedText(currentText(), Qt::ElideRight, int(textRect.width())));

  // Undoes the disabled fading, so the ring is drawn last and at its own strength.
  p.setOpacity(1);
  if (focus_->showsRing()) paintFocusRing(p, bezel, radius);
}

}  // namespace vantorel
