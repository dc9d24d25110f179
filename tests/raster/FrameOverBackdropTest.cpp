// The preview's own copy of a frame onto the pixels it paints on, against QPainter filling the
// backdrop and drawing the frame over it: every pixel the same, in every place the frame can lie.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>
#include <random>

#include "raster/FrameOverBackdrop.h"

namespace vantorel {
namespace {

// A canvas-like frame: transparent rounded-off corners and a soft edge column around an opaque
// middle, plus every alpha level along the top rows, where the blend must round as Qt's does.
QImage canvasLikeFrame(QSize size) {
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 random(7);
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int edge = std::min({x, y, size.width() - 1 - x, size.height() - 1 - y});
      int a = 255;
      if (y < 3) a = (x * 7 + y * 91) & 255;
      else if (edge == 0) a = int(random() % 256);
      const int r = int(random() % 256) * a / 255, g = int(random() % 256) * a / 255, b = int(random() % 256) * a / 255;
      row[x] = qRgba(r, g, b, a);
    }
  }
  return frame;
}

QImage withQPainter(QImage target, const QRegion& region, const QImage& frame, QPoint at, QColor backdrop) {
  QPainter p(&target);
  p.setClipRegion(region);
  p.fillRect(target.rect(), backdrop);
  p.drawImage(at, frame);
  return target;
}

TEST(FrameOverBackdropTest, GivesQPaintersPixelsWhereverTheFrameLies) {
  const QColor backdrop(244, 244, 246);
  const QImage frame = canvasLikeFrame({53, 31});
  struct Case {
    const char* name;
    QPoint at;
    QRegion region;
  };
  const QRegion twoRects = QRegion(5, 4, 40, 20) + QRegion(30, 28, 45, 15);
  const std::vector<Case> cases = {
      {"inside, whole target", {10, 8}, QRegion(0, 0, 80, 50)},
      {"inside, two rectangles crossing its edges", {10, 8}, twoRects},
      {"hanging off the top left", {-7, -5}, QRegion(0, 0, 80, 50)},
      {"hanging off the bottom right", {60, 40}, QRegion(0, 0, 80, 50)},
      {"region beyond the target", {10, 8}, QRegion(-20, -20, 200, 200)},
      {"region missing the frame", {10, 8}, QRegion(70, 0, 10, 50)},
  };
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", format " << int(format));
      QImage stale(80, 50, format);
      stale.fill(QColor(200, 30, 90));  // the last frame's pixels, which must not show through
      const QImage want = withQPainter(stale, c.region, frame, c.at, backdrop);
      QImage got = stale.copy();
      ASSERT_TRUE(paintFrameOverBackdrop(got, c.region, frame, c.at, backdrop.rgba()));
      EXPECT_TRUE(got == want);
    }
  }
}

// A frame rendered straight into the target's pixels, already over the backdrop: the backdrop
// around it makes the same pixels as a copy, and the frame is left as it was.
TEST(FrameOverBackdropTest, AroundAFramePaintedInPlaceTheBackdropIsAsACopyLeavesIt) {
  const QColor backdrop(244, 244, 246);
  const QImage frame = canvasLikeFrame({53, 31});
  const QPoint at(10, 8);
  const QRect placed(at, frame.size());
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    for (const QRegion& region : {QRegion(0, 0, 80, 50), QRegion(placed) + QRegion(70, 2, 6, 40)}) {
      SCOPED_TRACE(testing::Message() << "format " << int(format) << ", " << region.rectCount() << " rectangles");
      QImage stale(80, 50, format);
      stale.fill(QColor(200, 30, 90));
      const QImage want = withQPainter(stale, region, frame, at, backdrop);
      QImage got = stale.copy();
      std::optional<QImage> area = frameArea(got, placed);  // a renderer writes every pixel of it
      ASSERT_TRUE(area);
      for (int y = 0; y < frame.height(); ++y)
        std::memcpy(area->scanLine(y), want.constScanLine(y + at.y()) + 4 * at.x(), size_t(frame.width()) * 4);
      ASSERT_TRUE(fillBackdropAround(got, region, placed, backdrop.rgba()));
      EXPECT_TRUE(got == want);
    }
  }
  // Only inside the target, and never in a buffer another image shares.
  QImage target(80, 50, QImage::Format_RGB32);
  EXPECT_FALSE(frameArea(target, QRect(40, 30, 53, 31)));
  const QImage holder = target;
  EXPECT_FALSE(frameArea(target, placed));
  EXPECT_FALSE(fillBackdropAround(target, QRegion(target.rect()), placed, backdrop.rgba()));
}

TEST(FrameOverBackdropTest, LeavesFormatsItDoesNotHandleToQPainter) {
  const QImage frame = canvasLikeFrame({20, 10});
  QImage rgb16(30, 20, QImage::Format_RGB16);
  rgb16.fill(Qt::red);
  const QImage before = rgb16.copy();
  EXPECT_FALSE(paintFrameOverBackdrop(rgb16, QRegion(rgb16.rect()), frame, {2, 2}, qRgb(240, 240, 240)));
  EXPECT_TRUE(rgb16 == before);

  QImage target(30, 20, QImage::Format_RGB32);
  EXPECT_FALSE(paintFrameOverBackdrop(target, QRegion(target.rect()), frame.convertToFormat(QImage::Format_ARGB32), {2, 2},
                                      qRgb(240, 240, 240)));
  EXPECT_FALSE(paintFrameOverBackdrop(target, QRegion(target.rect()), frame, {2, 2}, qRgba(240, 240, 240, 128)));
  // A buffer someone else holds too is not written behind their back.
  const QImage holder = target;
  EXPECT_FALSE(paintFrameOverBackdrop(target, QRegion(target.rect()), frame, {2, 2}, qRgb(240, 240, 240)));
}

}  // namespace
}  // namespace vantorel
