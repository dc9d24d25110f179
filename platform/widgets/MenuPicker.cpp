/*
 * Puts a title label and a pop-up button in one row and makes them act as a single control. The
 * picker hands its focus to the button and forwards the button's activated signal; the current
 * index lives in the button alone. An accessibility factory gives buttons inside a picker their
 * own interface, which asks the picker for its title.
 */
#include "platform/widgets/MenuPicker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "platform/Fonts.h"
#include "platform/widgets/Palette.h"
#include "platform/widgets/PopUpButton.h"

namespace vantorel {
namespace {

// Qt's own combo box interface names a non-editable combo by its current text on this platform;
// the picker instead answers with its title as the name and the selected item as the value.
class MenuPickerAccessible : public QAccessibleWidget {
 public:
  explicit MenuPickerAccessible(QWidget* button) : QAccessibleWidget(button, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    // The cast holds because accessibleFactory creates this interface for PopUpButton objects
    // only.
    auto* combo = static_cast<QComboBox*>(widget());
    if (kind == QAccessible::Name) {
      // A name set on the button itself takes precedence over the picker's title.
      if (!combo->accessibleName().isEmpty()) return combo->accessibleName();
      if (auto* picker = qobject_cast<MenuPicker*>(combo->parentWidget())) return picker->title();
    }
    if (kind == QAccessible::Value) return combo->currentText();
    return QAccessibleWidget::text(kind);
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      static_cast<QComboBox*>(widget())->showPopup();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(PopUpButton::staticMetaObject.className())) {
    auto* button = qobject_cast<PopUpButton*>(object);
    // A pop-up button outside a picker falls through to nullptr, which leaves the choice of
    // interface to Qt.
    if (button && qobject_cast<MenuPicker*>(button->parentWidget())) return new MenuPickerAccessible(button);
  }
  return nullptr;
}

}  // namespace

MenuPicker::MenuPicker(const QString& title, const QStringList& items, QWidget* parent)
    : QWidget(parent), label_(new QLabel(title, this)), combo_(new PopUpButton(this)) {
  // The first picker installs the factory for the whole process; the static keeps later pickers
  // from repeating it.
  static const bool factoryInstalled = (QAccessible::installFactory(&accessibleFactory), true);
  (void)factoryInstalled;

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(label_);
  layout->addStretch();
  layout->addWidget(combo_);
  label_->setFont(fonts::body());
  label_->setBuddy(combo_);
  combo_->addItems(items);
  setFocusProxy(combo_);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(combo_, &QComboBox::activated, this, &MenuPicker::activated);
}

int MenuPicker::currentIndex() const { return combo_->currentIndex(); }

void MenuPicker::setCurrentIndex(int index) {
  // Silences the button's other signals too, such as currentIndexChanged for listeners connected
  // through menu().
  const QSignalBlocker blocker(combo_);
  combo_->setCurrentIndex(index);
  combo_->update();
}

QComboBox* MenuPicker::menu() const { return combo_; }

QString MenuPicker::title() const { return label_->text(); }

}  // namespace vantorel
