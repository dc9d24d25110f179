// Keyboard focus across the styled controls: Tab reaches each, and the focus ring shows only when
// the keyboard moved the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/MenuPicker.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "widgets/ToggleSwitch.h"

namespace vantorel {
namespace {

TEST(FocusRing, TabReachesEveryControlAndRingsShowOnlyFromTheKeyboard) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new StyledButton("Export PNG", "square.and.arrow.down", StyledButton::Style::bordered,
                                  StyledButton::Size::large);
  auto* toggle = new ToggleSwitch("Border");
  auto* picker = new MenuPicker("Preset", {"Aurora", "Sunset"});
  auto* slider = new StepSlider(0, 60, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{button, toggle, picker, slider}) layout->addWidget(w);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // Each of the four self-drawn controls: keyboard focus draws a ring, a click does not.
  QWidget* away = new QWidget;
  away->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(away);
  away->show();
  for (QWidget* control : std::initializer_list<QWidget*>{button, toggle, picker->menu(), slider->slider()}) {
    SCOPED_TRACE(control->metaObject()->className());
    away->setFocus(Qt::MouseFocusReason);
    const QImage unfocused = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    const QImage ringed = control->grab().toImage();
    EXPECT_NE(ringed, unfocused);
    // Switching to another window and back keeps the ring where the keyboard put it.
    QFocusEvent left(QEvent::FocusOut, Qt::ActiveWindowFocusReason), back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(control, &left);
    QApplication::sendEvent(control, &back);
    EXPECT_EQ(control->grab().toImage(), ringed);
    away->setFocus(Qt::MouseFocusReason);
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(control->hasFocus());
    EXPECT_EQ(control->grab().toImage(), unfocused);
  }
  layout->removeWidget(away);
  delete away;
  button->setFocus(Qt::MouseFocusReason);

  const QList<QWidget*> expected = {toggle, picker->menu(), slider->slider(), button};
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

}  // namespace
}  // namespace vantorel
