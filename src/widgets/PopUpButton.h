#pragma once
// The pop-up menu button inside MenuPicker: a QComboBox drawn as a light bezel showing the
// selected item with an accent chevron badge, which leaves the mouse wheel to the scrolling panel
// (a wheel turned over the sidebar must scroll it, not change the selection).
#include <QComboBox>

namespace vantorel {

class FocusHoverTracker;

class PopUpButton : public QComboBox {
  Q_OBJECT
 public:
  explicit PopUpButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  FocusHoverTracker* focus_;
  bool pressed_ = false;
};

}  // namespace vantorel
