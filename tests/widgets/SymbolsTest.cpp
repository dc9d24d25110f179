// Our vector icons: where they paint, at every device pixel ratio and colour opacity.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "widgets/Symbols.h"

namespace vantorel {
namespace {

// Paints each named symbol into a transparent image and judges the result mostly by its alpha:
// paintedPixels() counts the pixels that are not wholly clear. The tests check coverage inside,
// above and below the rect, the size of an icon at ratio 2, that overlapping strokes add no
// opacity, and that an unknown name leaves no mark.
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
      // The painter lives in its own block so that it has ended before the image is read.
      QPainter painter(&image);
      paintSymbol(painter, name, QRectF(8, 8, 32, 32), Qt::black);
    }
    // 32 * 32 / 10 is 102 in whole numbers, so about a tenth of the rect must be marked.
    EXPECT_GT(paintedPixels(image), 32 * 32 / 10);
    EXPECT_EQ(paintedPixels(image.copy(0, 0, 48, 7)), 0) << "nothing above the rect";
    // Rows 41 to 47; the rect ends at 40, and row 40 is left for a smoothed edge.
    EXPECT_EQ(paintedPixels(image.copy(0, 41, 48, 7)), 0) << "nothing below the rect";
    EXPECT_EQ(qRed(image.pixel(24, 24)) + qGreen(image.pixel(24, 24)), 0) << "drawn in the given colour";

    const QIcon icon = symbolIcon(name, Qt::black);
    ASSERT_FALSE(icon.isNull());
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
    // The largest alpha is the test: an overlap painted twice would reach 0.4 + 0.6 * 0.4 = 0.64,
    // about 163.
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) most = std::max(most, qAlpha(image.pixel(x, y)));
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
  // A null icon, not an empty picture, is the answer for an unknown name.
  EXPECT_TRUE(symbolIcon("no.such.symbol", Qt::black).isNull());
}

}  // namespace
}  // namespace vantorel
