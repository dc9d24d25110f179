// StepSlider driven as a user would: keys, drags and values set from outside, on the grid of
// each control's range, and its value as an assistive tool reads it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <cmath>

#include "widgets/StepSlider.h"

namespace vantorel {
namespace {

// Drives a StepSlider through its inner QSlider and through setValue(), and checks that the values
// it holds or emits are whole steps up from the lower bound or the upper bound itself. SliderCase
// gives one range, step and start value; StepSliderGrid runs its three tests on each case, with
// onGrid() as the shared rule. A QSignalSpy on valueChanged tells the ways in apart: key presses,
// drags and accessibility input emit, setValue() does not.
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

  const std::pair<Qt::Key, int> presses[] = {{Qt::Key_Right, 7}, {Qt::Key_Left, 3},      {Qt::Key_PageUp, 40},
                                             {Qt::Key_Right, 3}, {Qt::Key_PageDown, 60}, {Qt::Key_Left, 3}};
  for (const auto& [key, times] : presses)
    for (int i = 0; i < times; ++i) QTest::keyClick(track, key);
  ASSERT_GT(spy.count(), 0);
  for (const QList<QVariant>& emitted : spy) {
    const double v = emitted.at(0).toDouble();
    EXPECT_TRUE(onGrid(c, v)) << v;
    EXPECT_GE(v, c.lower);
    EXPECT_LE(v, c.upper);
  }

  QTest::keyClick(track, Qt::Key_End);
  // Compared exactly, so the bounds have to come out as given and not as a rounded sum of steps.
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
  // NaN is in the list because it must leave a value in range: a NaN result would fail onGrid()
  // and both bound checks.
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
  QTest::mousePress(track, Qt::LeftButton, {}, QPoint(track->width() / 2, y));
  // mouseMove() takes no button; the press before it makes the moves a drag.
  QTest::mouseMove(track, QPoint(track->width() + 50, y));
  EXPECT_EQ(spy.last().at(0).toDouble(), c.upper);
  QTest::mouseMove(track, QPoint(-50, y));
  EXPECT_EQ(spy.last().at(0).toDouble(), c.lower);
  QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(-50, y));
  for (const QList<QVariant>& emitted : spy) EXPECT_TRUE(onGrid(c, emitted.at(0).toDouble()));
}

INSTANTIATE_TEST_SUITE_P(Ranges, StepSliderGrid,
                         ::testing::Values(SliderCase{24, 220, 1, 96}, SliderCase{-8, 8, 0.5, 0},
                                           // An upper bound off the step grid is still reachable.
                                           SliderCase{0, 1, 0.3, 0.3}));

TEST(StepSliderAccessibility, ReportsTheDoubleValueAndTakesValuesAsUserInput) {
  StepSlider slider(-8, 8, 0.5);
  // The name is set on the outer widget and read from the inner track.
  slider.setAccessibleName("Tilt");
  slider.setValue(-2.5);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(slider.slider());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Slider);
  EXPECT_EQ(iface->text(QAccessible::Name), "Tilt");
  QAccessibleValueInterface* value = iface->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toDouble(), -2.5);
  EXPECT_EQ(value->minimumValue().toDouble(), -8.0);
  EXPECT_EQ(value->maximumValue().toDouble(), 8.0);
  EXPECT_EQ(value->minimumStepSize().toDouble(), 0.5);

  QSignalSpy spy(&slider, &StepSlider::valueChanged);
  // 3.3 lies 22.6 steps above -8, so it snaps to step 23, which is 3.5; unlike setValue(), this
  // way in emits.
  value->setCurrentValue(3.3);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.last().at(0).toDouble(), 3.5);
}

}  // namespace
}  // namespace vantorel
