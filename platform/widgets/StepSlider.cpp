/*
 * Maps whole slider positions to doubles and back, so the slider's integer position is the only
 * stored value.
 */
#include "platform/widgets/StepSlider.h"

#include <QHBoxLayout>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace vantorel {

StepSlider::StepSlider(double lower, double upper, double step, QWidget* parent)
    : QWidget(parent), lower_(lower), upper_(upper), step_(step), slider_(new QSlider(Qt::Horizontal, this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(slider_);
  // The small addition absorbs rounding: 0.3 / 0.1 comes out just below 3 and would lose a
  // position.
  slider_->setRange(0, int(std::floor((upper - lower) / step + 1e-9)));
  connect(slider_, &QSlider::valueChanged, this, [this](int position) { emit valueChanged(valueAt(position)); });
}

double StepSlider::valueAt(int position) const {
  // Over 0 to 1 in steps of 0.3, position 3 gives 1, not 0.9.
  if (position >= slider_->maximum()) return upper_;
  return std::min(upper_, lower_ + position * step_);
}

double StepSlider::value() const { return valueAt(slider_->value()); }

void StepSlider::setValue(double value) {
  const QSignalBlocker blocker(slider_);
  slider_->setValue(int(std::lround((std::clamp(value, lower_, upper_) - lower_) / step_)));
}

}  // namespace vantorel
