// The blur, of images and of shapes, against exact Gaussians, and its independence of threads.
#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "raster/Blur.h"
#include "raster/SoftShapes.h"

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

TEST(Blur, ImageAndShapeAreWithinTwoLevelsOfAnExactGaussian) {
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
TEST(Blur, DoesNotDependOnTheThreadCount) {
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

}  // namespace
}  // namespace vantorel
