// Area-averaged reductions against hand-computed means, and their repeated border.
#include <gtest/gtest.h>

#include <QImage>

#include "raster/AreaScale.h"

namespace vantorel {
namespace {

QImage grey(const std::vector<int>& levels, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = levels[size_t(y * w + x)];
      image.setPixel(x, y, qRgb(v, v, v));
    }
  return image;
}

TEST(AreaScale, EveryOutputPixelIsTheMeanOfTheAreaItCovers) {
  // 3 → 2 across: each output pixel covers one and a half source pixels.
  const QImage row = grey({0, 90, 255}, 3, 1);
  const QImage across = areaScaled(row, {2, 1});
  ASSERT_EQ(across.size(), QSize(2, 1));
  EXPECT_NEAR(qRed(across.pixel(0, 0)), (0 + 0.5 * 90) / 1.5, 0.6);
  EXPECT_NEAR(qRed(across.pixel(1, 0)), (0.5 * 90 + 255) / 1.5, 0.6);
  // The same down a column, so both passes are covered; the format is kept.
  const QImage column = areaScaled(grey({0, 90, 255}, 1, 3), {1, 2});
  EXPECT_EQ(column.format(), QImage::Format_RGB32);
  EXPECT_NEAR(qRed(column.pixel(0, 1)), (0.5 * 90 + 255) / 1.5, 0.6);

  // A flat premultiplied colour stays exactly flat through any ratio, and alpha with it.
  QImage flat(97, 61, QImage::Format_ARGB32_Premultiplied);
  flat.fill(qRgba(40, 70, 100, 128));
  const QImage reduced = areaScaled(flat, {50, 33}, 0, 3);
  for (QPoint p : {QPoint(0, 0), QPoint(49, 32), QPoint(25, 17)}) EXPECT_EQ(reduced.pixel(p), flat.pixel(0, 0));

  const QImage half = halvedImage(grey({10, 20, 30, 41}, 2, 2));
  EXPECT_EQ(qRed(half.pixel(0, 0)), 25);  // (10 + 20 + 30 + 41 + 2) / 4, rounded
}

TEST(AreaScale, BorderRepeatsTheEdgeAndBadRequestsGiveNothing) {
  const QImage image = grey({0, 255, 255, 0}, 2, 2);
  const QImage out = areaScaled(image, {2, 2}, 3);
  ASSERT_EQ(out.size(), QSize(8, 8));
  EXPECT_EQ(out.pixel(0, 0), image.pixel(0, 0));
  EXPECT_EQ(out.pixel(7, 0), image.pixel(1, 0));
  EXPECT_EQ(out.pixel(7, 7), image.pixel(1, 1));
  EXPECT_EQ(padded(image, 2).pixel(0, 5), image.pixel(0, 1));

  EXPECT_TRUE(areaScaled(image, {3, 2}).isNull());  // larger than the source
  EXPECT_TRUE(areaScaled(image, {0, 2}).isNull());
  EXPECT_TRUE(areaScaled(QImage(), {1, 1}).isNull());
  EXPECT_TRUE(areaScaled(image.convertToFormat(QImage::Format_Grayscale8), {1, 1}).isNull());
  EXPECT_TRUE(halvedImage(grey({1}, 1, 1)).isNull());
}

}  // namespace
}  // namespace vantorel
