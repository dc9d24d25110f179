#pragma once
// A horizontal slider over a closed range of doubles that only ever writes values on the grid
// lower + k × step, and reaches both bounds exactly.
#include <QWidget>

class QSlider;

namespace vantorel {

class StepSlider : public QWidget {
  Q_OBJECT
 public:
  StepSlider(double lower, double upper, double step, QWidget* parent = nullptr);

  double value() const;
  void setValue(double value);  // shows value's position; does not emit valueChanged
  QSlider* slider() const { return slider_; }

 signals:
  void valueChanged(double value);  // only on user input

 private:
  double valueAt(int position) const;
  double lower_, upper_, step_;
  QSlider* slider_;
};

}  // namespace vantorel
