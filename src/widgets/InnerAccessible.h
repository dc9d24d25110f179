#pragma once
// Accessible interfaces for the compound controls, whose focus lies on an inner widget (a slider
// track, a pop-up button) that assistive tools should hear as the whole control.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1String>
#include <QString>

namespace vantorel {

// Qt's widget interface that also answers for one more interface (of kind), which the subclass
// implements.
template <typename Interface, QAccessible::InterfaceType kind>
class AccessibleWidgetWith : public QAccessibleWidget, public Interface {
 public:
  AccessibleWidgetWith(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == kind) return static_cast<Interface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
};

// Installs, once for the program, the factory that gives each Inner widget inside an Outer control
// an Accessible; an Inner anywhere else keeps Qt's own interface.
template <typename Inner, typename Outer, typename Accessible>
void installInnerAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
      if (className != QLatin1String(Inner::staticMetaObject.className())) return nullptr;
      auto* inner = qobject_cast<Inner*>(object);
      return inner && qobject_cast<Outer*>(inner->parentWidget()) ? new Accessible(inner) : nullptr;
    });
    return true;
  }();
  (void)installed;
}

}  // namespace vantorel
