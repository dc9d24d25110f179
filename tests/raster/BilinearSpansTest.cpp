// The span sampler against the platform's own smooth transformed draw, and its edge handling.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "raster/BilinearSpans.h"

namespace vantorel {
namespace {

// Ramps, and optionally text-like stripes and one-pixel lines of full contrast.
QImage pattern(QImage::Format format, bool detail) {
  QImage image(320, 210, format);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int a = format == QImage::Format_RGB32 ? 255 : 128 + (x * 127) / image.width();
      int r = (x * 255) / image.width(), g = (y * 255) / image.height(), b = 255 - r / 2;
      if (detail) b = ((x / 3 + y / 3) % 2) * 255;
      if (detail && (x % 23 == 0 || y % 17 == 0)) r = g = b = 255;
      image.setPixel(x, y, qRgba(r * a / 255, g * a / 255, b * a / 255, a));
    }
  }
  return image;
}

int channelDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                   std::abs(qAlpha(a) - qAlpha(b))});
}

// Exact bilinear sample (pixel centres at half coordinates) blended over dst, in floating point.
QRgb exactOver(const QImage& image, QPointF at, QRgb dst) {
  const int ix = int(std::floor(at.x())), iy = int(std::floor(at.y()));
  const double fx = at.x() - ix, fy = at.y() - iy;
  double c[4];
  for (int k = 0; k < 4; ++k) {
    auto v = [&](int x, int y) { return double((image.pixel(x, y) >> (8 * k)) & 0xff); };
    c[k] = (v(ix, iy) * (1 - fx) + v(ix + 1, iy) * fx) * (1 - fy) + (v(ix, iy + 1) * (1 - fx) + v(ix + 1, iy + 1) * fx) * fy;
  }
  const double keep = 1 - c[3] / 255;
  QRgb out = 0;
  for (int k = 0; k < 4; ++k) out |= QRgb(std::lround(c[k] + ((dst >> (8 * k)) & 0xff) * keep)) << (8 * k);
  return out;
}

// On smooth content the platform's own smooth draw is the reference. On full-contrast detail it
// rounds its weights to sixteenths (many levels off), so there an exact bilinear sample is.
TEST(BilinearSpans, MatchesBilinearSamplingInsideTheImage) {
  const QRgb background = qRgba(26, 77, 138, 220);
  for (bool detail : {false, true}) {
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
      const QImage image = pattern(format, detail);
      for (double angle : {8.0, -8.0, 0.5, -0.5, 0.0}) {
        for (double scale : {0.6, 1.0, 1.7}) {
          SCOPED_TRACE(testing::Message() << "detail " << detail << " format " << format << " angle " << angle
                                          << " scale " << scale);
          QImage expected(420, 330, QImage::Format_ARGB32_Premultiplied);
          expected.fill(background);
          QImage actual = expected;
          const QPoint origin(-15, 40);  // the target is a band somewhere on a larger device
          const QTransform toDevice = QTransform::fromTranslate(-160, -105) * QTransform::fromScale(scale, scale) *
                                      QTransform().rotate(angle) * QTransform::fromTranslate(195.3, 205.6);
          if (!detail) {
            QPainter p(&expected);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(toDevice * QTransform::fromTranslate(-origin.x(), -origin.y()));
            p.drawImage(0, 0, image);
          }

          const QRect device(origin, actual.size());
          const auto spans = interiorBands(device, toDevice.map(QPolygonF(QRectF(image.rect()))));
          ASSERT_FALSE(spans.empty());
          drawBilinearSpans(actual, origin, image, toDevice, spans);
          const QRegion untouched = outsideBands(device, spans);
          const QTransform toImage = toDevice.inverted();
          int worst = 0, worstOutside = 0;
          for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
              const QPoint at = QPoint(x, y) + origin;
              const QRgb a = actual.pixel(x, y);
              if (untouched.contains(at)) {
                worstOutside = std::max(worstOutside, channelDifference(a, background));
                continue;
              }
              const QRgb reference = detail ? exactOver(image, toImage.map(QPointF(at) + QPointF(0.5, 0.5)) - QPointF(0.5, 0.5), background)
                                            : expected.pixel(x, y);
              worst = std::max(worst, channelDifference(a, reference));
            }
          }
          // A translucent sample is rounded once more where it is blended.
          EXPECT_LE(worst, detail && format != QImage::Format_RGB32 ? 3 : 2);
          EXPECT_EQ(worstOutside, 0);
        }
      }
    }
  }
}

// Spans larger than the image or the target: taps repeat the image's edge, writes stay inside.
TEST(BilinearSpans, RepeatsEdgesAndStaysInsideTheTarget) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 60));
  QImage target(50, 40, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  const std::vector<InteriorBand> spans{{-100, 400, -300, 300}};
  for (const QTransform& m : {QTransform().rotate(30).scale(4, 4), QTransform::fromScale(1e-9, 1e-9), QTransform()}) {
    drawBilinearSpans(target, QPoint(0, 0), image, m, spans);
    EXPECT_EQ(target.pixel(0, 0), image.pixel(0, 0));
    EXPECT_EQ(target.pixel(49, 39), image.pixel(0, 0));
  }
}

}  // namespace
}  // namespace vantorel
