#pragma once
// A pop-up menu button showing the selected item's title, with the picker's title on its leading
// side. Its accessible name is the title and its accessible value the selected item.
#include <QWidget>

class QComboBox;
class QLabel;

namespace vantorel {

class PopUpButton;

class MenuPicker : public QWidget {
  Q_OBJECT
 public:
  MenuPicker(const QString& title, const QStringList& items, QWidget* parent = nullptr);

  int currentIndex() const;
  void setCurrentIndex(int index);  // does not emit activated
  QComboBox* menu() const;
  QString title() const;

 signals:
  // Emitted when the user chooses an item, also the one already selected; arrow keys choose the
  // neighbouring item.
  void activated(int index);

 private:
  // The list marks the selected item even while closed, so assistive tools that read the closed
  // list find the value there too.
  void markSelected(int index);

  QLabel* label_;
  PopUpButton* combo_;
};

}  // namespace vantorel
