/*
 * Draws a horizontal slider and turns presses and drags into integer positions. knobCentre and
 * positionAt map between positions and x coordinates over the same groove span, so painting and
 * hit testing agree. A press sets grabOffset_ and dragging_, which moves and the release then
 * depend on. Position and down state live in QSlider, and paintEvent reads them back.
 */
#include "widgets/SliderTrack.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "widgets/FocusRing.h"
#include "widgets/Palette.h"

namespace vantorel {
namespace {
constexpr double knobDiameter = 18;
constexpr double grooveHeight = 4;
}  // namespace

SliderTrack::SliderTrack(QWidget* parent) : QSlider(Qt::Horizontal, parent), focus_(new FocusHoverTracker(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SliderTrack::sizeHint() const { return {160, int(knobDiameter) + 2 * palette::focusMargin + 2}; }
QSize SliderTrack::minimumSizeHint() const { return {int(knobDiameter) * 3, sizeHint().height()}; }

double SliderTrack::grooveLeft() const { return palette::focusMargin + knobDiameter / 2; }
// Never left of grooveLeft, so a very narrow widget gives a groove of zero length rather than a
// negative one.
double SliderTrack::grooveRight() const { return std::max(grooveLeft(), width() - palette::focusMargin - knobDiameter / 2); }

// An empty range gives t = 0 instead of dividing by zero. Right-to-left mirrors t, so position 25
// of 0 to 100 sits three quarters along.
double SliderTrack::knobCentre(int position) const {
  const int span = maximum() - minimum();
  const double t = span > 0 ? double(position - minimum()) / span : 0;
  const bool reversed = layoutDirection() == Qt::RightToLeft;
  return grooveLeft() + (reversed ? 1 - t : t) * (grooveRight() - grooveLeft());
}

// Points past either end clamp to it; others round to the nearest position. Over 0 to 10 on a
// 200-pixel groove, 47 pixels in gives t = 0.235 and position 2.
int SliderTrack::positionAt(double x) const {
  const double length = grooveRight() - grooveLeft();
  double t = length > 0 ? std::clamp((x - grooveLeft()) / length, 0.0, 1.0) : 0;
  if (layoutDirection() == Qt::RightToLeft) t = 1 - t;
  return minimum() + int(std::lround(t * (maximum() - minimum())));
}

void SliderTrack::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || maximum() == minimum()) {
    event->ignore();
    return;
  }
  event->accept();
  const double x = event->position().x();
  const double centre = knobCentre(sliderPosition());
  // With the knob centred at 100, a press at 104 keeps an offset of 4 and the knob stays put; a
  // press at 120 keeps 0 and the knob jumps there.
  grabOffset_ = std::abs(x - centre) <= knobDiameter / 2 ? x - centre : 0;
  dragging_ = true;
  // Must precede the move, because QAbstractSlider emits sliderMoved only while the slider is
  // down.
  setSliderDown(true);
  setSliderPosition(positionAt(x - grabOffset_));
  update();
}

void SliderTrack::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  event->accept();
  setSliderPosition(positionAt(event->position().x() - grabOffset_));
}

void SliderTrack::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  event->accept();
  dragging_ = false;
  setSliderDown(false);
  update();
}

void SliderTrack::wheelEvent(QWheelEvent* event) { event->ignore(); }

void SliderTrack::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(palette::disabledOpacity);

  const double cy = height() / 2.0;
  // Half the groove's height is added at each end, so the knob's centre at either limit falls on
  // the centre of the rounded cap.
  const double left = grooveLeft() - grooveHeight / 2;
  const double right = grooveRight() + grooveHeight / 2;
  const double knobX = knobCentre(sliderPosition());
  const QRectF groove(left, cy - grooveHeight / 2, right - left, grooveHeight);
  p.setPen(Qt::NoPen);
  p.setBrush(palette::trackOff());
  p.drawRoundedRect(groove, grooveHeight / 2, grooveHeight / 2);

  // The filled part runs from the minimum's end to the knob.
  const bool reversed = layoutDirection() == Qt::RightToLeft;
  const QRectF filled = reversed ? QRectF(knobX, groove.top(), right - knobX, grooveHeight)
                                 : QRectF(left, groove.top(), knobX - left, grooveHeight);
  p.setBrush(isSliderDown() ? palette::accentPressed() : palette::accent());
  p.drawRoundedRect(filled, grooveHeight / 2, grooveHeight / 2);

  const QRectF knob(knobX - knobDiameter / 2, cy - knobDiameter / 2, knobDiameter, knobDiameter);
  p.setBrush(QColor(0, 0, 0, 22));
  p.drawEllipse(knob.translated(0, 0.8).adjusted(-0.6, -0.6, 0.6, 0.6));
  p.setBrush(isSliderDown() ? QColor(244, 244, 246) : palette::knob());
  p.setPen(QPen(QColor(0, 0, 0, 40), 0.6));
  // The inset is half the pen's width, keeping the outline's outer edge on the knob's 18-pixel
  // circle.
  p.drawEllipse(knob.adjusted(0.3, 0.3, -0.3, -0.3));

  if (focus_->showsRing()) paintFocusRing(p, knob, knobDiameter / 2);
}

}  // namespace vantorel
