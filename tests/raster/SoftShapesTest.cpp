// Soft shapes and drop shadows: how they are painted and blended.
#include <gtest/gtest.h>

#include <QPainter>
#include <QThreadPool>
#include <algorithm>

#include "raster/SoftShapes.h"

namespace vantorel {
namespace {

// With one thread in Qt's pool (the process held to one core) a shadow's casters are painted on
// that thread, not here: the shadow must come out the same, translucent parts included.
TEST(SoftShapes, AShadowMadeWithOneThreadInQtsPoolIsTheSame) {
  QPainterPath card, bar;
  card.addRoundedRect(QRectF(60.5, 40.25, 300, 170), 30, 30);
  bar.addRect(QRectF(80, 60, 260, 20));
  const std::vector<SoftShape::Caster> group = {{card, 1.0}, {bar, 0.4}};
  auto shadowed = [&] {
    const SoftShape shadow = SoftShape::make(group, QTransform().rotate(2), 9.0, QRect(0, 0, 420, 280));
    QImage out(420, 280, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor(90, 160, 220));
    shadow.blend(out, {0, 0}, QColor(0, 0, 0, 61));
    return out;
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(std::max(2, threads));
  const QImage shared = shadowed();
  pool->setMaxThreadCount(1);
  const QImage handedOver = shadowed();
  pool->setMaxThreadCount(threads);
  EXPECT_TRUE(handedOver == shared);
}

// Blending a shadow around a covering shape skips the covered interior; every pixel it does
// blend must come out exactly as a blend without the shape gives it, at both depths, whatever
// the blur's reduction (radius 1.5 keeps full resolution) and wherever the picture's bands start.
TEST(SoftShapes, ShadowBlendAroundACoveringShapeKeepsEveryPixelItBlends) {
  QPainterPath card;
  card.addRoundedRect(QRectF(60.5, 40.25, 300, 170), 30, 30);
  const QPolygonF covered = QTransform().rotate(3).map(QPolygonF(QRectF(64, 44, 292, 162)));
  const QColor backdrop(90, 160, 220);
  for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA64_Premultiplied}) {
    for (const double sigma : {1.5, 5.0, 23.0}) {
      SCOPED_TRACE(testing::Message() << format << " sigma " << sigma);
      const SoftShape shadow = SoftShape::make({{card, 1.0}}, QTransform(), sigma, QRect(0, 0, 420, 280));
      QImage plain(420, 280, format);
      plain.fill(backdrop);
      shadow.blend(plain, {0, 0}, QColor(0, 0, 0, 61));
      for (const int bandRows : {280, 37}) {
        QImage around(420, 280, format);
        around.fill(backdrop);
        for (int y0 = 0; y0 < 280; y0 += bandRows) {
          QImage band(around.bits() + qsizetype(y0) * around.bytesPerLine(), 420, std::min(bandRows, 280 - y0),
                      around.bytesPerLine(), format);
          shadow.blend(band, {0, y0}, QColor(0, 0, 0, 61), covered);
        }
        int blended = 0, differing = 0, skipped = 0;
        for (int y = 0; y < 280; ++y) {
          for (int x = 0; x < 420; ++x) {
            const QRgba64 got = around.pixelColor(x, y).rgba64();
            if (got == backdrop.rgba64()) {
              skipped += covered.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill) ? 1 : 0;
              continue;
            }
            ++blended;
            differing += got != plain.pixelColor(x, y).rgba64();
          }
        }
        EXPECT_EQ(differing, 0) << bandRows << "-row bands";
        EXPECT_GT(blended, 10000);
        EXPECT_GT(skipped, 30000);  // the interior really was left out
      }
    }
  }
}

TEST(SoftShapes, ShadowFollowsThePaintersTransformAndPixelRatio) {
  // A thin bar rotated by 90 degrees must cast a vertical shadow, on a 2× device at twice the size.
  QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.translate(100, 100);
    p.rotate(90);
    QPainterPath bar;
    bar.addRect(QRectF(-80, -5, 160, 10));
    drawShadow(p, bar, Qt::black, 4, QPointF(0, 0));
  }
  EXPECT_LT(qRed(image.pixel(200, 200)), 100);  // centre, in device pixels
  EXPECT_LT(qRed(image.pixel(200, 60)), 140);   // along the turned bar
  EXPECT_EQ(qRed(image.pixel(60, 200)), 255);   // across it: untouched
  EXPECT_EQ(qRed(image.pixel(5, 5)), 255);
}

}  // namespace
}  // namespace vantorel
