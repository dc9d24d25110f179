#include <gtest/gtest.h>

#include <QImage>

#include "model/EditHistory.h"

namespace vantorel {
namespace {

TEST(EditHistory, BurstsEndAfterAPauseButAHeldGestureDoesNot) {
  EditHistory history;
  const int sliderA = 0, sliderB = 0;  // two controls: only their addresses matter
  auto at = [](int ms) { return EditHistory::Clock::time_point{} + std::chrono::milliseconds(ms); };
  auto state = [](double padding) {
    EditSnapshot s;
    s.settings.padding = padding;
    return s;
  };
  history.record(state(96), state(97), &sliderA, at(0));
  history.record(state(97), state(98), &sliderA, at(900));   // within the gap: same step
  history.record(state(98), state(99), &sliderA, at(2500));  // after a pause: a new step
  history.beginGesture(&sliderB);
  history.record(state(99), state(100), &sliderB, at(2600));
  history.record(state(100), state(110), &sliderB, at(9000));  // held down: same step
  history.endGesture();
  history.record(state(110), state(111), &sliderB, at(9100));  // after release: a new step

  std::vector<double> undone;
  EditSnapshot current = state(111);
  while (auto back = history.undo(current)) undone.push_back((current = *back).settings.padding);
  EXPECT_EQ(undone, (std::vector<double>{110, 99, 98, 96}));
}

TEST(EditHistory, OldStepsGoWhenTheirScreenshotsOutgrowTheBudget) {
  // Each screenshot is a quarter of the budget; the one on screen does not count against it.
  const QImage shot(64, 64, QImage::Format_ARGB32_Premultiplied);
  EditHistory history(shot.sizeInBytes() * 4);
  EditSnapshot current;
  for (int i = 0; i < 6; ++i) {
    EditSnapshot next;
    next.sourceImage = shot.copy();
    history.record(current, next, nullptr, {});
    current = next;
  }
  int steps = 0;
  while (auto back = history.undo(current)) {
    current = *back;
    ++steps;
  }
  EXPECT_EQ(steps, 4);
  ASSERT_TRUE(current.sourceImage);  // the oldest steps went first
}

}  // namespace
}  // namespace vantorel
