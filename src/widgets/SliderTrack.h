#pragma once
// The slim track and round knob under StepSlider: a QSlider over integer positions that draws
// itself, jumps to where the track is clicked, drags from the knob without a jump, and leaves the
// mouse wheel to the scrolling panel around it.
#include <QSlider>

namespace vantorel {

class FocusHoverTracker;

class SliderTrack : public QSlider {
  Q_OBJECT
 public:
  explicit SliderTrack(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The knob's centre for a position, in widget coordinates.
  [[nodiscard]] double knobCentre(int position) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  double grooveLeft() const;
  double grooveRight() const;
  int positionAt(double x) const;

  double grabOffset_ = 0;  // pointer minus knob centre while dragging the knob itself
  bool dragging_ = false;
  FocusHoverTracker* focus_;
};

}  // namespace vantorel
