#include <gtest/gtest.h>

#include <cstdlib>

#include "window/WindowPlacement.h"

namespace vantorel {
namespace {

TEST(WindowPlacement, PreferredSizeWhereItFitsOtherwiseTheRoomCentredAndNeverBelowTheMinimum) {
  const QMargins frame(1, 30, 1, 1);
  const QSize minimum(700, 500);
  const struct {
    QRect available;
    QSize size;
  } fitting[] = {
      {{0, 0, 1920, 1080}, {1320, 860}},    // room to spare
      {{64, 27, 1856, 1053}, {1320, 860}},  // panels on the left and at the top
      {{0, 27, 1366, 741}, {1320, 710}},    // 1366 × 768 with a top panel: frame included
      {{0, 0, 1024, 768}, {1022, 737}},
  };
  for (const auto& c : fitting) {
    SCOPED_TRACE(c.size.height());
    const QRect window = initialWindowGeometry(c.available, frame, minimum).marginsAdded(frame);
    EXPECT_EQ(initialWindowGeometry(c.available, frame, minimum).size(), c.size);
    EXPECT_TRUE(c.available.contains(window));
    EXPECT_LE(std::abs((window.left() - c.available.left()) - (c.available.right() - window.right())), 1);
    EXPECT_LE(std::abs((window.top() - c.available.top()) - (c.available.bottom() - window.bottom())), 1);
  }
  // Smaller than the minimum: the minimum, with its title bar on screen.
  EXPECT_EQ(initialWindowGeometry({0, 0, 640, 480}, frame, minimum), QRect(1, 30, 700, 500));
}

}  // namespace
}  // namespace vantorel
