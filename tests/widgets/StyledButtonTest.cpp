// StyledButton: its sizes, clicks and key presses, and its name as an assistive tool reads it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include "widgets/StyledButton.h"

namespace vantorel {
namespace {

// Compares size hints across styles and sizes, then presses one button by mouse and keyboard while
// enabled and disabled. The buttons are never shown: the hints and the events sent by QTest work
// on them as they are, with a QSignalSpy counting clicked.
TEST(StyledButton, LargeIsTallerAndWiderThanRegular) {
  for (auto style : {StyledButton::Style::prominent, StyledButton::Style::bordered, StyledButton::Style::borderless,
                     StyledButton::Style::whiteProminent}) {
    StyledButton regular("Export PNG", "square.and.arrow.down", style, StyledButton::Size::regular);
    StyledButton large("Export PNG", "square.and.arrow.down", style, StyledButton::Size::large);
    EXPECT_GT(large.sizeHint().height(), regular.sizeHint().height());
    EXPECT_GT(large.sizeHint().width(), regular.sizeHint().width());
  }
  // The symbol takes room before the title.
  StyledButton plain("Export PNG", "", StyledButton::Style::bordered, StyledButton::Size::regular);
  StyledButton withSymbol("Export PNG", "square.and.arrow.down", StyledButton::Style::bordered, StyledButton::Size::regular);
  EXPECT_GT(withSymbol.sizeHint().width(), plain.sizeHint().width());
}

TEST(StyledButton, ClicksAndSpacePressUnlessDisabledAndTheNameFollowsTheTitle) {
  StyledButton button("Import Screenshot", "photo.on.rectangle.angled", StyledButton::Style::prominent,
                      StyledButton::Size::large);
  // mouseClick() without a position aims at the middle of the widget, so the button first takes
  // its own size.
  button.resize(button.sizeHint());
  QSignalSpy clicked(&button, &QPushButton::clicked);
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 2);

  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::keyClick(&button, Qt::Key_Space);
  // Still the 2 from before: neither the mouse nor the space bar adds a click while disabled.
  EXPECT_EQ(clicked.count(), 2);

  button.setText("Replace Screenshot");
  // The name is asked for after setText(), so it has to come from the current title.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name), "Replace Screenshot");
}

}  // namespace
}  // namespace vantorel
