#include "widgets/MenuPicker.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "widgets/Fonts.h"
#include "widgets/InnerAccessible.h"
#include "widgets/Palette.h"
#include "widgets/PopUpButton.h"

namespace vantorel {
namespace {

// Qt's own combo box interface names a non-editable combo by its current text on this platform;
// the picker instead answers with its title as the name and the selected item as the value, given
// as the control's read-only text (the value interface of assistive tools is numeric only). The
// pop-up list is its one child, as in Qt's own, so a tool can read and choose the items.
class MenuPickerAccessible : public AccessibleWidgetWith<QAccessibleTextInterface, QAccessible::TextInterface> {
 public:
  explicit MenuPickerAccessible(QWidget* button) : AccessibleWidgetWith(button, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      if (!combo()->accessibleName().isEmpty()) return combo()->accessibleName();
      if (auto* picker = qobject_cast<MenuPicker*>(combo()->parentWidget())) return picker->title();
    }
    if (kind == QAccessible::Value) return combo()->currentText();
    return QAccessibleWidget::text(kind);
  }

  int childCount() const override { return combo()->view() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == combo()->view() ? 0 : -1;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      combo()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  // The value as read-only text without a caret or selection.
  QString text(int start, int end) const override { return value().mid(start, end - start); }
  int characterCount() const override { return int(value().size()); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
  QString value() const { return combo()->currentText(); }
};

}  // namespace

MenuPicker::MenuPicker(const QString& title, const QStringList& items, QWidget* parent)
    : QWidget(parent), label_(new QLabel(title, this)), combo_(new PopUpButton(this)) {
  installInnerAccessible<PopUpButton, MenuPicker, MenuPickerAccessible>();

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(label_);
  layout->addStretch();
  layout->addWidget(combo_);
  label_->setFont(fonts::body());
  label_->setBuddy(combo_);
  combo_->addItems(items);
  combo_->view()->setAccessibleName(title);
  connect(combo_, &QComboBox::currentIndexChanged, this, &MenuPicker::markSelected);
  markSelected(combo_->currentIndex());
  // An assistive tool chooses an item of the closed list by selecting it: that is the user's
  // choice, as if made in the open menu. While the menu is open, its own keys and clicks decide.
  connect(combo_->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (combo_->view()->isVisible()) return;
    const QModelIndexList rows = combo_->view()->selectionModel()->selectedRows();
    if (rows.size() != 1 || rows.front().row() == combo_->currentIndex()) return;
    const int chosen = rows.front().row();
    combo_->setCurrentIndex(chosen);
    emit activated(chosen);
  });
  setFocusProxy(combo_);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(combo_, &QComboBox::activated, this, &MenuPicker::activated);
}

int MenuPicker::currentIndex() const { return combo_->currentIndex(); }

void MenuPicker::setCurrentIndex(int index) {
  // Pushed on every change of the window's state: an unchanged choice repaints nothing.
  if (index == combo_->currentIndex()) {
    markSelected(index);
    return;
  }
  const QSignalBlocker blocker(combo_);
  combo_->setCurrentIndex(index);
  markSelected(combo_->currentIndex());
  combo_->update();
}

void MenuPicker::markSelected(int index) {
  combo_->view()->selectionModel()->setCurrentIndex(combo_->model()->index(index, 0),
                                                    QItemSelectionModel::ClearAndSelect);
}

QComboBox* MenuPicker::menu() const { return combo_; }

QString MenuPicker::title() const { return label_->text(); }

}  // namespace vantorel
