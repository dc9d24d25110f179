// ToggleSwitch: the space bar, and its title and state as an assistive tool reads them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include "widgets/ToggleSwitch.h"

namespace vantorel {
namespace {

// Presses the space bar on an unshown switch and checks that each press flips it once, with
// toggled emitted once per press, and that one accessibility interface, fetched at the start,
// reports the new state and the new title.
TEST(ToggleSwitch, SpaceTogglesOnceAndAccessibilityFollowsTitleAndState) {
  ToggleSwitch toggle("Light bloom");
  QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&toggle);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->text(QAccessible::Name), "Light bloom");
  EXPECT_TRUE(iface->state().checkable);
  EXPECT_FALSE(iface->state().checked);

  QTest::keyClick(&toggle, Qt::Key_Space);
  EXPECT_TRUE(toggle.isChecked());
  EXPECT_EQ(toggled.count(), 1);
  EXPECT_TRUE(iface->state().checked);
  QTest::keyClick(&toggle, Qt::Key_Space);
  EXPECT_FALSE(toggle.isChecked());
  // 2 over both presses: switching off emits as well as switching on.
  EXPECT_EQ(toggled.count(), 2);

  toggle.setText("Border");
  EXPECT_EQ(iface->text(QAccessible::Name), "Border");
}

}  // namespace
}  // namespace vantorel
