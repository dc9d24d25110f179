#include "widgets/StepSlider.h"

#include <QHBoxLayout>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "widgets/InnerAccessible.h"
#include "widgets/SliderTrack.h"

namespace vantorel {
namespace {
// More stops than a pointer could ever tell apart; a finer grid is thinned by a whole factor so
// every stop still lies on lower + k × step.
constexpr double maxStops = 100000;
}  // namespace

// Reports the slider's double value, not the track's integer stop, so assistive tools read
// "96" for padding rather than the stop's index.
class StepSliderAccessible : public AccessibleWidgetWith<QAccessibleValueInterface, QAccessible::ValueInterface> {
 public:
  explicit StepSliderAccessible(QWidget* track) : AccessibleWidgetWith(track, QAccessible::Slider) {}

  QString text(QAccessible::Text kind) const override {
    const StepSlider* s = owner();
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty() && s && !s->accessibleName().isEmpty())
      return s->accessibleName();
    if (kind == QAccessible::Value && s) return QLocale().toString(s->value(), 'f', fractionDigits(s->step()));
    return QAccessibleWidget::text(kind);
  }

  QVariant currentValue() const override { return owner() ? owner()->value() : QVariant(); }
  QVariant minimumValue() const override { return owner() ? owner()->lower() : QVariant(); }
  QVariant maximumValue() const override { return owner() ? owner()->upper() : QVariant(); }
  QVariant minimumStepSize() const override { return owner() ? owner()->step() : QVariant(); }

  // A value set by an assistive tool is the user's input, so it goes through the track and emits.
  void setCurrentValue(const QVariant& value) override {
    StepSlider* s = owner();
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (s && ok) s->slider_->setValue(s->positionFor(v));
  }

 private:
  StepSlider* owner() const { return qobject_cast<StepSlider*>(widget()->parentWidget()); }

  static int fractionDigits(double step) {
    for (int n = 0; n < 6; ++n) {
      const double scaled = step * std::pow(10.0, n);
      if (std::abs(scaled - std::round(scaled)) < 1e-6) return n;
    }
    return 6;
  }
};

StepSlider::StepSlider(double lower, double upper, double step, QWidget* parent)
    : QWidget(parent), lower_(std::isfinite(lower) ? lower : 0), slider_(new SliderTrack(this)) {
  installInnerAccessible<SliderTrack, StepSlider, StepSliderAccessible>();

  upper_ = std::isfinite(upper) ? std::max(lower_, upper) : lower_;
  const double span = upper_ - lower_;
  step_ = (std::isfinite(step) && step > 0) ? step : std::max(span, 1.0);
  if (span / step_ > maxStops) step_ *= std::ceil(span / step_ / maxStops);
  const int stops = int(std::floor(span / step_ + 1e-9));
  upperOffGrid_ = lower_ + stops * step_ < upper_ - 1e-9 * std::max(1.0, std::abs(upper_));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(slider_);
  setFocusProxy(slider_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  slider_->setRange(0, stops + (upperOffGrid_ ? 1 : 0));
  slider_->setSingleStep(1);
  slider_->setPageStep(std::max(1, int(std::lround(lastPosition() / 10.0))));
  connect(slider_, &QSlider::valueChanged, this, [this](int position) { emit valueChanged(valueAt(position)); });
}

QSlider* StepSlider::slider() const { return slider_; }

int StepSlider::lastPosition() const { return slider_->maximum(); }

double StepSlider::valueAt(int position) const {
  if (position >= lastPosition()) return upper_;
  if (position <= 0) return lower_;
  return std::min(upper_, lower_ + position * step_);
}

int StepSlider::positionFor(double value) const {
  if (std::isnan(value)) return 0;
  const double v = std::clamp(value, lower_, upper_);
  const int gridStops = lastPosition() - (upperOffGrid_ ? 1 : 0);
  const int k = std::clamp(int(std::lround((v - lower_) / step_)), 0, gridStops);
  if (upperOffGrid_ && std::abs(upper_ - v) < std::abs(valueAt(k) - v)) return lastPosition();
  return k;
}

double StepSlider::value() const { return valueAt(slider_->value()); }

void StepSlider::setValue(double value) {
  // The window pushes every value on every change; only a slider whose position moves repaints.
  const int position = positionFor(value);
  if (position == slider_->value()) return;
  const QSignalBlocker blocker(slider_);
  slider_->setValue(position);
  slider_->update();
}

}  // namespace vantorel
