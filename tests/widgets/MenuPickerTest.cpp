// MenuPicker: choosing with the mouse and the arrow keys, and its title and value as an assistive
// tool reads them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "widgets/MenuPicker.h"

namespace vantorel {
namespace {

TEST(MenuPicker, ChoosingTheSelectedItemStillEmitsAndSetCurrentIndexDoesNot) {
  MenuPicker picker("Preset", {"Aurora", "Sunset", "Mint"});
  picker.show();
  QSignalSpy activated(&picker, &MenuPicker::activated);
  picker.setCurrentIndex(1);
  EXPECT_EQ(activated.count(), 0);
  EXPECT_EQ(picker.currentIndex(), 1);

  QComboBox* menu = picker.menu();
  menu->showPopup();
  QAbstractItemView* list = menu->view();
  list->setCurrentIndex(list->model()->index(1, 0));
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.last().at(0).toInt(), 1);
  EXPECT_EQ(picker.currentIndex(), 1);
}

TEST(MenuPicker, ArrowKeysChooseNeighboursAndAccessibilityNamesTitleAndValue) {
  MenuPicker picker("Preset", {"Aurora", "Sunset", "Mint"});
  QSignalSpy activated(&picker, &MenuPicker::activated);
  QTest::keyClick(picker.menu(), Qt::Key_Down);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.last().at(0).toInt(), 1);
  QTest::keyClick(picker.menu(), Qt::Key_Up);
  EXPECT_EQ(activated.last().at(0).toInt(), 0);

  picker.setCurrentIndex(2);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picker.menu());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::ComboBox);
  EXPECT_EQ(iface->text(QAccessible::Name), "Preset");
  EXPECT_EQ(iface->text(QAccessible::Value), "Mint");
  // The value is also the control's text, which is what screen readers on this platform read.
  ASSERT_NE(iface->textInterface(), nullptr);
  EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()), "Mint");

  // The list is the control's child, with every item and the selected one marked, open or not.
  ASSERT_EQ(iface->childCount(), 1);
  QAccessibleInterface* list = iface->child(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(iface->indexOfChild(list), 0);
  EXPECT_EQ(list->text(QAccessible::Name), "Preset");
  QStringList names, selected;
  for (int i = 0; i < list->childCount(); ++i) {
    QAccessibleInterface* item = list->child(i);
    if (!item || item->role() != QAccessible::ListItem) continue;
    names << item->text(QAccessible::Name);
    if (item->state().selected) selected << item->text(QAccessible::Name);
  }
  EXPECT_EQ(names, (QStringList{"Aurora", "Sunset", "Mint"}));
  EXPECT_EQ(selected, QStringList{"Mint"});

  // Selecting an item of the closed list, as a screen reader's toggle does, chooses it.
  activated.clear();
  QAccessibleInterface* sunset = list->child(1);
  ASSERT_NE(sunset, nullptr);
  ASSERT_NE(sunset->actionInterface(), nullptr);
  sunset->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.last().at(0).toInt(), 1);
  EXPECT_EQ(picker.currentIndex(), 1);
}

}  // namespace
}  // namespace vantorel
