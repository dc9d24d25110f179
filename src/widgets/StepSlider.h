#pragma once
// A horizontal slider over a closed range of doubles that only ever writes values on the grid
// lower + k × step, and reaches both bounds exactly (an upper bound off the grid is one more stop).
// Its accessible interface reports the double value, range and step; its accessible name is this
// widget's accessible name, which the owner sets to the row's visible title.
#include <QWidget>

class QSlider;

namespace vantorel {

class SliderTrack;

class StepSlider : public QWidget {
  Q_OBJECT
 public:
  // A non-positive or non-finite step leaves only the two bounds; upper below lower is lower.
  StepSlider(double lower, double upper, double step, QWidget* parent = nullptr);

  double value() const;
  void setValue(double value);  // shows the nearest stop to value; does not emit valueChanged
  QSlider* slider() const;

  double lower() const { return lower_; }
  double upper() const { return upper_; }
  double step() const { return step_; }

 signals:
  void valueChanged(double value);  // only on user input

 private:
  friend class StepSliderAccessible;
  double valueAt(int position) const;
  int positionFor(double value) const;
  int lastPosition() const;

  double lower_, upper_, step_;
  bool upperOffGrid_ = false;
  SliderTrack* slider_;
};

}  // namespace vantorel
