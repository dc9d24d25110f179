// The window as assistive tools see it: Qt's accessibility tree, which the platform bridge hands
// to screen readers unchanged, and the keyboard's focus chain over a loaded window.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "window/ContentView.h"
#include "widgets/MenuPicker.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "widgets/ToggleSwitch.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowFixture.h"

namespace vantorel {
namespace {

// Loads an image into the window, shows it, and walks it in two ways. One test goes down the
// accessibility tree and asks each control for a name; the other presses Tab from the import
// button until the focus comes back. isControl() is the list of roles both use to tell a control
// from other nodes. SetUp() leaves the window loaded, visible and active, which the Tab walk
// needs.
bool isControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::RadioButton:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::ListItem:
      return true;
    default:
      return false;
  }
}

class AccessibilityTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // A failed ASSERT returns only from the function it stands in, so the base set-up can fail and
    // still come back here.
    if (HasFatalFailure()) return;
    window->importImage(QStringList{writeImage("shot.png")});
    ASSERT_TRUE(window->state().sourceImage);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
};

TEST_F(AccessibilityTest, EveryControlHasANameAndOnlyControlsTakeFocus) {
  int controls = 0;
  std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* node, int depth) {
    // Ends only this branch of the walk, and so stops a tree that loops back on itself.
    ASSERT_LT(depth, 40);
    const QString name = node->text(QAccessible::Name);
    const QString where = QStringLiteral("%1 '%2' of %3")
                              .arg(int(node->role()))
                              .arg(name, node->object() ? node->object()->metaObject()->className() : "?");
    // Hidden controls too: the toolbar's overflow button is hidden until the window narrows.
    if (isControl(node->role())) {
      ++controls;
      EXPECT_FALSE(name.isEmpty()) << where.toStdString();
    }
    // A focusable list is let off, as isControl() counts list items but not the List role.
    if (node->state().focusable && !node->state().invisible && node->role() != QAccessible::List) {
      EXPECT_TRUE(isControl(node->role())) << "a focus stop that is no control: " << where.toStdString();
    }
    for (int i = 0; i < node->childCount(); ++i)
      if (QAccessibleInterface* child = node->child(i)) visit(child, depth + 1);
  };
  visit(QAccessible::queryAccessibleInterface(window.data()), 0);
  // Guards against a tree that comes out nearly empty, where the checks above would have little to
  // fail on.
  EXPECT_GE(controls, 14);
}

TEST_F(AccessibilityTest, TabVisitsEachControlOnceWithItsName) {
  const auto& panel = window->panel();
  std::set<QWidget*> expected = {panel.importButton, panel.presetPicker->menu(), panel.lightBloom,
                                 panel.border,       panel.titleBar,            panel.autoImport,
                                 panel.exportButton, panel.removeButton};
  for (const auto& row : panel.sliders) expected.insert(row.slider->slider());

  panel.importButton->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> stops;
  for (int i = 0; i < 40; ++i) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // 40 is only a limit. If the chain closes on a later stop, as in A, B, C, B, C, the walk runs
    // to the limit and the set below comes out smaller than the list.
    if (!stops.empty() && focused == stops.front()) break;
    stops.push_back(focused);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(focused);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(isControl(node->role())) << focused->metaObject()->className();
    EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << focused->metaObject()->className();
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  const std::set<QWidget*> visited(stops.begin(), stops.end());
  EXPECT_EQ(visited.size(), stops.size()) << "the chain came back to a stop before closing";
  // Stops beyond the expected ones are allowed, as long as they passed the checks in the walk.
  for (QWidget* control : expected) EXPECT_TRUE(visited.count(control)) << control->metaObject()->className();
}

}  // namespace
}  // namespace vantorel
