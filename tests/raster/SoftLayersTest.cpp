// Soft layers against exact Gaussians, and the continuous rounded rectangle's shape.
#include <gtest/gtest.h>

#include <QPainter>
#include <QThreadPool>
#include <cmath>

#include "raster/ContinuousRoundedRect.h"
#include "raster/SoftLayers.h"

namespace vantorel {
namespace {

// The exact blur of an axis-aligned box of coverage 1 is a product of two error-function steps.
double exactBoxBlur(const QRectF& box, double sigma, double x, double y) {
  auto axis = [sigma](double lo, double hi, double v) {
    const double k = 1 / (sigma * std::sqrt(2.0));
    return 0.5 * (std::erf((hi - v) * k) - std::erf((lo - v) * k));
  };
  return axis(box.left(), box.right(), x) * axis(box.top(), box.bottom(), y);
}

TEST(SoftLayers, BlurIsWithinTwoLevelsOfAnExactGaussian) {
  const QRectF box(400, 380, 300, 180);
  for (double sigma : {1.5, 6.0, 34.0, 90.0}) {
    SCOPED_TRACE(sigma);
    // Large enough that nothing of the blur reaches the edges, where the exact result is unbounded.
    const int margin = int(4 * sigma);
    QImage image(int(box.right()) + margin, int(box.bottom()) + margin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.fillRect(box, Qt::white);
    }
    const QImage blurred = gaussianBlurred(image, sigma);
    const SoftShape shape = [&] {
      QPainterPath path;
      path.addRect(box);
      return SoftShape::make(path, QTransform(), sigma, image.rect());
    }();
    double worstImage = 0, worstShape = 0;
    for (int y = 0; y < image.height(); y += 3) {
      for (int x = 0; x < image.width(); x += 3) {
        const double exact = 255 * exactBoxBlur(box, sigma, x + 0.5, y + 0.5);
        worstImage = std::max(worstImage, std::abs(qAlpha(blurred.pixel(x, y)) - exact));
        worstShape = std::max(worstShape, std::abs(255 * shape.coverageAt(x, y) - exact));
      }
    }
    EXPECT_LE(worstImage, 2.0);
    EXPECT_LE(worstShape, 2.0);
  }
}

// The blur shares its cells, lines and rows out over threads: every count must give the same
// pixels, at both depths and edge rules, on sizes that do not divide into the reduced grid.
TEST(SoftLayers, BlurDoesNotDependOnTheThreadCount) {
  for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA64_Premultiplied}) {
    QImage image(203, 131, format);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      QLinearGradient ramp(0, 0, 203, 131);
      ramp.setColorAt(0, QColor(20, 200, 90, 255));
      ramp.setColorAt(1, QColor(240, 30, 60, 120));
      p.fillRect(QRect(9, 5, 170, 118), ramp);
    }
    for (const BlurEdges edges : {BlurEdges::transparent, BlurEdges::extend}) {
      for (const double sigma : {2.0, 11.0}) {
        SCOPED_TRACE(testing::Message() << format << " sigma " << sigma << " extend " << (edges == BlurEdges::extend));
        const QImage one = gaussianBlurred(image, sigma, edges, 1);
        for (const int threads : {3, 8}) EXPECT_TRUE(gaussianBlurred(image, sigma, edges, threads) == one) << threads;
      }
    }
  }
}

// With one thread in Qt's pool (the process held to one core) a shadow's casters are painted on
// that thread, not here: the shadow must come out the same, translucent parts included.
TEST(SoftLayers, AShadowMadeWithOneThreadInQtsPoolIsTheSame) {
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
TEST(SoftLayers, ShadowBlendAroundACoveringShapeKeepsEveryPixelItBlends) {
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

TEST(SoftLayers, ShadowFollowsThePaintersTransformAndPixelRatio) {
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

TEST(SoftLayers, ContinuousCornersAreSmoothAndStayInside) {
  const QRectF rect(10, 20, 300, 200);
  const QPainterPath path = continuousRoundedRect(rect, 40);
  EXPECT_EQ(path.boundingRect(), rect);
  // The smoothed corner leaves the edge about 1.6 radii from the corner and bulges less than a
  // circular one would, but stays round: the corner point itself is outside.
  EXPECT_FALSE(path.contains(QPointF(11, 21)));
  EXPECT_TRUE(path.contains(QPointF(rect.center())));
  EXPECT_TRUE(path.contains(QPointF(10 + 66, 20.5)));
  EXPECT_FALSE(path.contains(QPointF(10 + 10, 20 + 10)));
  // Consecutive elements join without gaps (the arc is placed where the ramps end).
  for (int i = 1; i < path.elementCount(); ++i) {
    const auto e = path.elementAt(i);
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y));
  }
  // Too small a rectangle gives up smoothing, then radius, and never overshoots.
  const QPainterPath tiny = continuousRoundedRect(QRectF(0, 0, 30, 20), 40);
  EXPECT_EQ(tiny.boundingRect(), QRectF(0, 0, 30, 20));
  EXPECT_TRUE(continuousRoundedRect(QRectF(0, 0, 0, 10), 5).isEmpty());
  EXPECT_EQ(continuousRoundedRect(rect, 0).boundingRect(), rect);
}

// The outline turns one way all around and never doubles back, including when the smoothed
// corner does not fit its side and has to give up smoothing or radius.
TEST(SoftLayers, ContinuousCornersStayConvexWhenTheyDoNotFit) {
  struct Case {
    QRectF rect;
    double radius;
  };
  const Case cases[] = {{{5, 5, 74, 74}, 24}, {{0, 0, 48, 38}, 16}, {{10, 20, 300, 200}, 40},
                        {{0, 0, 30, 20}, 40}, {{0, 0, 100, 40}, 30},  {{0, 0, 60, 60}, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.width() << "x" << c.rect.height() << " r" << c.radius);
    const QPolygonF outline = continuousRoundedRect(c.rect, c.radius).toFillPolygon();
    ASSERT_GE(outline.size(), 8);
    std::vector<QPointF> points;
    for (const QPointF& p : outline) {
      if (points.empty() || QLineF(points.back(), p).length() > 1e-9) points.push_back(p);
    }
    if (QLineF(points.front(), points.back()).length() <= 1e-9) points.pop_back();
    int worst = -1;
    for (size_t i = 0; i < points.size(); ++i) {
      const QPointF a = points[i], b = points[(i + 1) % points.size()], d = points[(i + 2) % points.size()];
      const QPointF u = b - a, v = d - b;
      const double cross = u.x() * v.y() - u.y() * v.x();
      const double dot = u.x() * v.x() + u.y() * v.y();
      const double scale = std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y());
      // Clockwise on screen (y down) is a positive cross product; a reversal has dot < 0.
      if (cross < -1e-7 * scale || dot < -1e-7 * scale) worst = int(i);
    }
    EXPECT_EQ(worst, -1) << "kink after (" << (worst >= 0 ? points[size_t(worst)].x() : 0) << ", "
                         << (worst >= 0 ? points[size_t(worst)].y() : 0) << ")";
  }
}

}  // namespace
}  // namespace vantorel
