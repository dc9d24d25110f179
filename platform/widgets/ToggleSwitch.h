#pragma once
// An on/off switch with its title on the leading side and the switch on the trailing side.
#include <QAbstractButton>

namespace vantorel {

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace vantorel
