#pragma once
// A pop-up menu button showing the selected item's title, with the picker's title on its leading side.
#include <QWidget>

class QComboBox;
class QLabel;

namespace vantorel {

class MenuPicker : public QWidget {
  Q_OBJECT
 public:
  MenuPicker(const QString& title, const QStringList& items, QWidget* parent = nullptr);

  int currentIndex() const;
  void setCurrentIndex(int index);  // does not emit activated
  QComboBox* menu() const { return combo_; }

 signals:
  // Emitted when the user chooses an item, also the one already selected.
  void activated(int index);

 private:
  QLabel* label_;
  QComboBox* combo_;
};

}  // namespace vantorel
