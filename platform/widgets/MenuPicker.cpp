#include "platform/widgets/MenuPicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace vantorel {

MenuPicker::MenuPicker(const QString& title, const QStringList& items, QWidget* parent)
    : QWidget(parent), label_(new QLabel(title, this)), combo_(new QComboBox(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label_);
  layout->addStretch();
  layout->addWidget(combo_);
  combo_->addItems(items);
  label_->setBuddy(combo_);
  connect(combo_, &QComboBox::activated, this, &MenuPicker::activated);
}

int MenuPicker::currentIndex() const { return combo_->currentIndex(); }

void MenuPicker::setCurrentIndex(int index) {
  const QSignalBlocker blocker(combo_);
  combo_->setCurrentIndex(index);
}

}  // namespace vantorel
