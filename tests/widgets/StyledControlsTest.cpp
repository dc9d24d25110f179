// The platform controls and symbols, driven as a user would: real widgets, real key and mouse
// events, and Qt's accessibility interfaces as an assistive tool would read them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "widgets/Fonts.h"
#include "widgets/Symbols.h"
#include "widgets/MenuPicker.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "widgets/ToggleSwitch.h"

namespace vantorel {
namespace {

// Sends keys, mouse events and accessibility calls to the sliders, switches, pickers and buttons,
// and paints symbols into images to count their pixels. accessible() gives the tests the interface
// an assistive tool would query, while a QSignalSpy separates user input, which emits, from slider
// values and picker choices set in code, which do not. The controls are tested one by one first;
// then one window holds all four for the Tab order and focus rings, which need an active window.
// The font test compares text styles by relative size and by weight.
QAccessibleInterface* accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

// ---- StepSlider ---------------------------------------------------------------------------------

struct SliderCase {
  double lower, upper, step, start;
};

bool onGrid(const SliderCase& c, double v) {
  if (v == c.upper) return true;
  const double k = (v - c.lower) / c.step;
  return std::abs(k - std::round(k)) < 1e-9;
}

class StepSliderGrid : public ::testing::TestWithParam<SliderCase> {};

TEST_P(StepSliderGrid, KeysWriteOnlyGridValuesInsideTheRangeAndReachBothBoundsExactly) {
  const SliderCase c = GetParam();
  StepSlider slider(c.lower, c.upper, c.step);
  slider.setValue(c.start);
  QSignalSpy spy(&slider, &StepSlider::valueChanged);
  QSlider* track = slider.slider();

  // Single steps and page steps run both ways, with many page presses to push towards the ends,
  // where a value must not run past the bound.
  const std::pair<Qt::Key, int> presses[] = {{Qt::Key_Right, 7}, {Qt::Key_Left, 3},      {Qt::Key_PageUp, 40},
                                             {Qt::Key_Right, 3}, {Qt::Key_PageDown, 60}, {Qt::Key_Left, 3}};
  for (const auto& [key, times] : presses)
    for (int i = 0; i < times; ++i) QTest::keyClick(track, key);
  // Without this the loop below would pass on an empty list.
  ASSERT_GT(spy.count(), 0);
  for (const QList<QVariant>& emitted : spy) {
    const double v = emitted.at(0).toDouble();
    EXPECT_TRUE(onGrid(c, v)) << v;
    EXPECT_GE(v, c.lower);
    EXPECT_LE(v, c.upper);
  }

  QTest::keyClick(track, Qt::Key_End);
  // An exact comparison: on 0 to 1 by 0.3, three steps stop at 0.9 and four pass 1, so End has to
  // give the bound itself.
  EXPECT_EQ(spy.last().at(0).toDouble(), c.upper);
  EXPECT_EQ(slider.value(), c.upper);
  QTest::keyClick(track, Qt::Key_Home);
  EXPECT_EQ(spy.last().at(0).toDouble(), c.lower);
  EXPECT_EQ(slider.value(), c.lower);
}

TEST_P(StepSliderGrid, SetValueSnapsToTheGridClampsAndNeverEmits) {
  const SliderCase c = GetParam();
  StepSlider slider(c.lower, c.upper, c.step);
  QSignalSpy spy(&slider, &StepSlider::valueChanged);
  // On -8 to 8 by 0.5 from 0 these are 0, 0.2, 1008, -1008, 7.95, NaN and -7.7. NaN fails every
  // one of the comparisons below, so the slider must hold a real number afterwards for the three
  // checks to pass.
  for (double v : {c.start, c.start + c.step * 0.4, c.upper + 1000, c.lower - 1000, c.upper - c.step * 0.1,
                   std::nan(""), c.lower + c.step * 0.6}) {
    slider.setValue(v);
    EXPECT_TRUE(onGrid(c, slider.value())) << v << " -> " << slider.value();
    EXPECT_GE(slider.value(), c.lower);
    EXPECT_LE(slider.value(), c.upper);
  }
  slider.setValue(c.upper + 5);
  EXPECT_EQ(slider.value(), c.upper);
  slider.setValue(c.start);
  EXPECT_DOUBLE_EQ(slider.value(), c.start);
  EXPECT_EQ(spy.count(), 0);
}

TEST_P(StepSliderGrid, DraggingPastEitherEndWritesTheExactBound) {
  const SliderCase c = GetParam();
  StepSlider slider(c.lower, c.upper, c.step);
  slider.resize(240, 30);
  slider.setValue(c.start);
  QSignalSpy spy(&slider, &StepSlider::valueChanged);
  QSlider* track = slider.slider();
  const int y = track->height() / 2;
  // The press at the middle starts the drag; mouseMove() has no button argument and goes on with
  // the one held.
  QTest::mousePress(track, Qt::LeftButton, {}, QPoint(track->width() / 2, y));
  QTest::mouseMove(track, QPoint(track->width() + 50, y));
  EXPECT_EQ(spy.last().at(0).toDouble(), c.upper);
  QTest::mouseMove(track, QPoint(-50, y));
  EXPECT_EQ(spy.last().at(0).toDouble(), c.lower);
  QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(-50, y));
  for (const QList<QVariant>& emitted : spy) EXPECT_TRUE(onGrid(c, emitted.at(0).toDouble()));
}

// Whole steps, a range with a negative lower bound and half steps, and one where 1 is 3.33 steps
// of 0.3 from 0. Each of the three StepSliderGrid tests runs once per case, nine runs in all.
INSTANTIATE_TEST_SUITE_P(Ranges, StepSliderGrid,
                         ::testing::Values(SliderCase{24, 220, 1, 96}, SliderCase{-8, 8, 0.5, 0},
                                           // An upper bound off the step grid is still reachable.
                                           SliderCase{0, 1, 0.3, 0.3}));

TEST(StepSliderAccessibility, ReportsTheDoubleValueAndTakesValuesAsUserInput) {
  StepSlider slider(-8, 8, 0.5);
  // Set on the StepSlider but read from the inner QSlider, which is the widget that takes the
  // keys.
  slider.setAccessibleName("Tilt");
  slider.setValue(-2.5);
  QAccessibleInterface* iface = accessible(slider.slider());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Slider);
  EXPECT_EQ(iface->text(QAccessible::Name), "Tilt");
  QAccessibleValueInterface* value = iface->valueInterface();
  ASSERT_NE(value, nullptr);
  // A plain QSlider counts in whole numbers; these have to be the control's own doubles, -2.5 and
  // not a step index.
  EXPECT_EQ(value->currentValue().toDouble(), -2.5);
  EXPECT_EQ(value->minimumValue().toDouble(), -8.0);
  EXPECT_EQ(value->maximumValue().toDouble(), 8.0);
  EXPECT_EQ(value->minimumStepSize().toDouble(), 0.5);

  QSignalSpy spy(&slider, &StepSlider::valueChanged);
  // (3.3 + 8) / 0.5 is 22.6, which rounds to 23 steps, and -8 + 23 * 0.5 is 3.5. Assistive input
  // counts as the user's, so it emits once where setValue() stays silent.
  value->setCurrentValue(3.3);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.last().at(0).toDouble(), 3.5);
}

// ---- ToggleSwitch -------------------------------------------------------------------------------

TEST(ToggleSwitch, SpaceTogglesOnceAndAccessibilityFollowsTitleAndState) {
  ToggleSwitch toggle("Light bloom");
  QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
  // Fetched once and kept: name and state are read again at each call, so the same interface must
  // follow later changes.
  QAccessibleInterface* iface = accessible(&toggle);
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
  EXPECT_EQ(toggled.count(), 2);

  toggle.setText("Border");
  EXPECT_EQ(iface->text(QAccessible::Name), "Border");
}

// ---- MenuPicker ---------------------------------------------------------------------------------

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
  // Row 1 is already current, so the index does not change when Return picks it; activated must
  // still fire, so that choosing the same item again can be noticed.
  list->setCurrentIndex(list->model()->index(1, 0));
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.last().at(0).toInt(), 1);
  EXPECT_EQ(picker.currentIndex(), 1);
}

TEST(MenuPicker, ArrowKeysChooseNeighboursAndAccessibilityNamesTitleAndValue) {
  MenuPicker picker("Preset", {"Aurora", "Sunset", "Mint"});
  QSignalSpy activated(&picker, &MenuPicker::activated);
  // The picker starts at item 0, so Down gives 1 and Up goes back to 0, with the list closed.
  QTest::keyClick(picker.menu(), Qt::Key_Down);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.last().at(0).toInt(), 1);
  QTest::keyClick(picker.menu(), Qt::Key_Up);
  EXPECT_EQ(activated.last().at(0).toInt(), 0);

  picker.setCurrentIndex(2);
  QAccessibleInterface* iface = accessible(picker.menu());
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
  // Children that are null or not list items are passed over, so extra nodes do not disturb the
  // comparison.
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
  // Child 1 is taken as the second item, which is not the selected one; the toggle has to move the
  // choice from 2 to 1.
  QAccessibleInterface* sunset = list->child(1);
  ASSERT_NE(sunset, nullptr);
  ASSERT_NE(sunset->actionInterface(), nullptr);
  sunset->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.last().at(0).toInt(), 1);
  EXPECT_EQ(picker.currentIndex(), 1);
}

// ---- StyledButton -------------------------------------------------------------------------------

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
  // mouseClick() defaults to the middle of the widget, so give it its natural size first.
  button.resize(button.sizeHint());
  QSignalSpy clicked(&button, &QPushButton::clicked);
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 2);

  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::keyClick(&button, Qt::Key_Space);
  // The count covers the whole test, so 2 means the disabled button added nothing.
  EXPECT_EQ(clicked.count(), 2);

  button.setText("Replace Screenshot");
  EXPECT_EQ(accessible(&button)->text(QAccessible::Name), "Replace Screenshot");
}

// ---- Keyboard reach -----------------------------------------------------------------------------

TEST(PlatformControls, TabReachesEveryControlAndFocusRingsOnlyFromTheKeyboard) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new StyledButton("Export PNG", "square.and.arrow.down", StyledButton::Style::bordered,
                                  StyledButton::Size::large);
  auto* toggle = new ToggleSwitch("Border");
  auto* picker = new MenuPicker("Preset", {"Aurora", "Sunset"});
  auto* slider = new StepSlider(0, 60, 1);
  // Adding to the layout makes the window the parent, so the controls go with it.
  for (QWidget* w : std::initializer_list<QWidget*>{button, toggle, picker, slider}) layout->addWidget(w);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // Each of the four self-drawn controls: keyboard focus draws a ring, a click does not.
  QWidget* away = new QWidget;
  // A neutral widget to hold the focus, so each control can be grabbed without it.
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
    // Sent straight to the control: the application's focus widget does not move, the control only
    // hears the events and their reason.
    QApplication::sendEvent(control, &left);
    QApplication::sendEvent(control, &back);
    EXPECT_EQ(control->grab().toImage(), ringed);
    away->setFocus(Qt::MouseFocusReason);
    control->setFocus(Qt::MouseFocusReason);
    // Without the focus the next comparison would hold for the wrong reason.
    ASSERT_TRUE(control->hasFocus());
    EXPECT_EQ(control->grab().toImage(), unfocused);
  }
  // away takes Tab too and would be one more stop in the chain walked below.
  layout->removeWidget(away);
  delete away;
  button->setFocus(Qt::MouseFocusReason);

  // Tab from the button goes through the rest in layout order and wraps back to it. For the picker
  // and the slider the focus lands on their inner widgets.
  const QList<QWidget*> expected = {toggle, picker->menu(), slider->slider(), button};
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

// ---- Symbols and fonts --------------------------------------------------------------------------

int paintedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

TEST(Symbols, EveryNamePaintsInsideItsRectAndIconsMatchTheDevicePixelRatio) {
  for (const char* name : {"photo.badge.plus", "square.and.arrow.down", "photo.on.rectangle.angled", "trash",
                           "paintpalette", "rectangle.inset.filled", "macwindow", "camera.viewfinder"}) {
    SCOPED_TRACE(name);
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      paintSymbol(painter, name, QRectF(8, 8, 32, 32), Qt::black);
    }
    EXPECT_GT(paintedPixels(image), 32 * 32 / 10);
    // The rect spans rows 8 to 39. The strips checked are rows 0 to 6 and 41 to 47, which leaves
    // rows 7 and 40 for smoothed edges.
    EXPECT_EQ(paintedPixels(image.copy(0, 0, 48, 7)), 0) << "nothing above the rect";
    EXPECT_EQ(paintedPixels(image.copy(0, 41, 48, 7)), 0) << "nothing below the rect";
    // The centre reads 0 whether the symbol covers it in black or leaves it clear.
    EXPECT_EQ(qRed(image.pixel(24, 24)) + qGreen(image.pixel(24, 24)), 0) << "drawn in the given colour";

    const QIcon icon = symbolIcon(name, Qt::black);
    ASSERT_FALSE(icon.isNull());
    // 16 logical pixels at ratio 2 are 32 device pixels a side.
    const QPixmap pixmap = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(32, 32));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_GT(paintedPixels(pixmap.toImage()), 32 * 32 / 10);
  }
}

TEST(Symbols, ATranslucentColourCoversWhereLinesMeetOnlyOnce) {
  // Disabled icons and the secondary parts of group headers are translucent; where a symbol's
  // own lines join or cross, they must not darken.
  QColor colour(0, 0, 0);
  colour.setAlphaF(0.4f);
  for (const char* name : {"photo.badge.plus", "square.and.arrow.down", "photo.on.rectangle.angled", "trash",
                           "paintpalette", "rectangle.inset.filled", "macwindow", "camera.viewfinder"}) {
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      paintSymbol(painter, name, QRectF(0, 0, 96, 96), colour);
    }
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) most = std::max(most, qAlpha(image.pixel(x, y)));
    // 0.4 of 255 is 102; two layers would give 0.64, about 163, and break the upper limit. The
    // lower limit asks for full coverage somewhere.
    EXPECT_GE(most, 100) << name;
    EXPECT_LE(most, 103) << name;  // 0.4 of 255, give or take the rounding
  }
}

TEST(Symbols, UnknownNamePaintsNothing) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    paintSymbol(painter, "no.such.symbol", QRectF(0, 0, 32, 32), Qt::black);
    paintSymbol(painter, "", QRectF(0, 0, 32, 32), Qt::black);
  }
  EXPECT_EQ(paintedPixels(image), 0);
  // An unknown name gives a null icon, not a blank one, so a caller can tell.
  EXPECT_TRUE(symbolIcon("no.such.symbol", Qt::black).isNull());
}

// Relations are fixed here, not the sizes themselves. pointSizeF() is -1 for a font sized in
// pixels, so the styles must be set in points for the comparisons to hold.
TEST(Fonts, TextStylesKeepTheirOrderOfSizeAndWeight) {
  EXPECT_GE(fonts::headline().weight(), QFont::DemiBold);
  EXPECT_EQ(fonts::headline().pointSizeF(), fonts::body().pointSizeF());
  EXPECT_LT(fonts::callout().pointSizeF(), fonts::body().pointSizeF());
  EXPECT_LT(fonts::footnote().pointSizeF(), fonts::callout().pointSizeF());
  EXPECT_GT(fonts::roundedTitle(28).pointSizeF(), 2 * fonts::body().pointSizeF());
  EXPECT_GE(fonts::roundedTitle(28).weight(), QFont::DemiBold);
}

}  // namespace
}  // namespace vantorel
