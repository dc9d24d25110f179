#pragma once
// An on/off switch with its title on the leading side and the switch on the trailing side,
// spanning the width it is offered. Checkable; Space toggles it; the accessible name is the title
// and the accessible state reports checked.
#include <QAbstractButton>

class QVariantAnimation;

namespace vantorel {

class FocusHoverTracker;

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override;
  void checkStateSet() override;

 private:
  QRectF trackRect() const;

  double knobPosition_ = 0;  // 0 = off, 1 = on; follows the checked state, animated on clicks
  FocusHoverTracker* focus_;
  QVariantAnimation* animation_;
};

}  // namespace vantorel
