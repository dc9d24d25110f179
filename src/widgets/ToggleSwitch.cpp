/*
 * Paints a checkable switch and slides its knob between off and on. The checked state lives in the
 * Qt base class, while painting reads a separate knob position from 0 to 1, so the two may differ
 * during a slide. A click animates that position; a state set from code normally moves it at once.
 * Track colour, edge and knob place all derive from this one number.
 */
#include "widgets/ToggleSwitch.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "widgets/Fonts.h"
#include "widgets/FocusRing.h"
#include "widgets/Palette.h"

namespace vantorel {
namespace {
constexpr double trackWidth = 34;
constexpr double trackHeight = 20;
constexpr double knobInset = 2;
constexpr int titleGap = 12;

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
}  // namespace

ToggleSwitch::ToggleSwitch(const QString& title, QWidget* parent)
    : QAbstractButton(parent), focus_(new FocusHoverTracker(this)), animation_(new QVariantAnimation(this)) {
  setText(title);
  setCheckable(true);
  setFont(fonts::body());
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  animation_->setDuration(140);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    knobPosition_ = v.toDouble();
    update();
  });
}

QSize ToggleSwitch::sizeHint() const {
  const QFontMetricsF metrics(font());
  const int height = std::max(int(trackHeight) + 2 * palette::focusMargin, int(std::ceil(metrics.height())) + 4);
  // At this width the title gets its rounded-up width plus one pixel, so rounding does not elide
  // it.
  return {int(std::ceil(metrics.horizontalAdvance(text()))) + 1 + titleGap + int(trackWidth) + palette::focusMargin, height};
}

QSize ToggleSwitch::minimumSizeHint() const {
  // The title is left out: a narrow layout may elide it away, but the track still fits.
  return {int(trackWidth) + palette::focusMargin, sizeHint().height()};
}

QRectF ToggleSwitch::trackRect() const {
  const double x = width() - palette::focusMargin - trackWidth;
  return {x, (height() - trackHeight) / 2, trackWidth, trackHeight};
}

void ToggleSwitch::nextCheckState() {
  QAbstractButton::nextCheckState();
  animation_->stop();
  // Starting from the present position lets a click during a slide turn the knob round without a
  // jump: at 0.6 on its way to 1, it runs from 0.6 back to 0.
  animation_->setStartValue(knobPosition_);
  animation_->setEndValue(isChecked() ? 1.0 : 0.0);
  animation_->start();
}

void ToggleSwitch::checkStateSet() {
  // A state set from code (the owner re-applying its state) jumps to the new position, unless a
  // click's animation is already heading there.
  const double target = isChecked() ? 1.0 : 0.0;
  if (animation_->state() == QAbstractAnimation::Running && animation_->endValue().toDouble() == target) return;
  // The platform calls this for an unchanged state too; only a switch that moves repaints.
  if (animation_->state() != QAbstractAnimation::Running && knobPosition_ == target) return;
  // Stopped first, or the next animation tick would overwrite the position set here.
  animation_->stop();
  knobPosition_ = target;
  update();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(palette::disabledOpacity);

  const QRectF track = trackRect();
  p.setPen(palette::label());
  p.setFont(font());
  // At the minimum width the track starts at 0, so subtracting the gap gives -12; the clamp makes
  // that an empty title.
  const QRectF titleRect(0, 0, std::max(0.0, track.left() - titleGap), height());
  p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             fontMetrics().elidedText(text(), Qt::ElideRight, int(titleRect.width())));

  const double t = knobPosition_;
  const double radius = track.height() / 2;
  QColor trackColor = mix(palette::trackOff(), palette::accent(), t);
  if (isDown()) trackColor = trackColor.darker(112);
  p.setPen(Qt::NoPen);
  p.setBrush(trackColor);
  p.drawRoundedRect(track, radius, radius);
  // A faint inner edge keeps the off track visible on the light material.
  p.setBrush(Qt::NoBrush);
  // The edge fades as the switch turns on: alpha 18 when off, 9 halfway, 0 when on.
  p.setPen(QPen(QColor(0, 0, 0, int(18 * (1 - t))), 0.8));
  // Inset by half the pen's 0.8 width, so the stroke stays inside the track.
  p.drawRoundedRect(track.adjusted(0.4, 0.4, -0.4, -0.4), radius - 0.4, radius - 0.4);

  const double knobSize = track.height() - 2 * knobInset;
  // The knob is 20 - 4 = 16 wide, leaving 34 - 4 - 16 = 14 to travel: its left edge sits 2 from
  // the track's when off, 16 when on.
  const double travel = track.width() - 2 * knobInset - knobSize;
  const QRectF knob(track.left() + knobInset + travel * t, track.top() + knobInset, knobSize, knobSize);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 28));
  p.drawEllipse(knob.translated(0, 0.6).adjusted(-0.4, -0.4, 0.4, 0.4));
  p.setBrush(palette::knob());
  p.drawEllipse(knob);

  if (focus_->showsRing()) paintFocusRing(p, track, radius);
}

}  // namespace vantorel
