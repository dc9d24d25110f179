// The screenshot's single-pass sampling: the upright resample and the turned box loop against an
// exact area average at fractional positions, the vector loop against the plain one, and the
// export's sharpness end to end.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTransform>
#include <cmath>

#include "composition/ScreenshotCanvas.h"
#include "raster/AreaScale.h"
#include "raster/BoxSpans.h"
#include "tests/support/AreaReference.h"

namespace vantorel {
namespace {

// Fine detail at every pixel (the hardest case for a filter): random grey with random alpha.
QImage noise(int w, int h, bool opaque, quint32 seed = 5) {
  QImage image(w, h, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  QRandomGenerator random(seed);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = opaque ? 255 : int(random.bounded(256));
      row[x] = qRgba(int(random.bounded(a + 1)), int(random.bounded(a + 1)), int(random.bounded(a + 1)), a);
    }
  }
  return image;
}

int worstChannel(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(int((a.pixel(x, y) >> shift) & 0xff) - int((b.pixel(x, y) >> shift) & 0xff)));
  return worst;
}

struct Placement {
  double x, y, scale;  // frame origin in device pixels, device pixels per image pixel
};

// Reducing at any fractional position, every pixel is the exact mean of its footprint, to the
// rounding of the fixed-point weights: a resample to whole pixels followed by a shift scores
// tens of levels worse here.
TEST(ScreenshotSampling, UprightResampleIsTheExactAreaAverageAtFractionalPositions) {
  const QImage image = noise(181, 97, false);
  for (const Placement at : {Placement{270.4, 46.0, 0.7256}, Placement{3.25, 7.8, 0.5}, Placement{0.5, 0.5, 0.9},
                             Placement{11.0, 2.0, 1.0}, Placement{5.6, 9.3, 0.37}}) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y << " × " << at.scale);
    const QRectF frame(at.x, at.y, image.width() * at.scale, image.height() * at.scale);
    const QRect region = frame.adjusted(1, 1, -1, -1).toAlignedRect();
    const QImage out = resampledRegion(image, frame, region);
    ASSERT_EQ(out.size(), region.size());
    EXPECT_LE(worstChannel(out, testsupport::exactAreaAverage(image, frame, region)), 1);
  }
}

// The border read as if it were there gives exactly the pixels of a padded copy, where boxes
// reach past every edge (regions wider than the frame), reducing, at 1 and enlarging.
TEST(ScreenshotSampling, AVirtualBorderSamplesAsAPaddedCopy) {
  for (const bool opaque : {false, true}) {
    const QImage image = noise(53, 31, opaque, 9);
    for (const int pad : {1, 6}) {
      const QImage copy = padded(image, pad);
      for (const Placement at : {Placement{270.4, 46.0, 0.7256}, Placement{3.25, 7.8, 0.37}, Placement{2.0, 1.0, 1.0},
                                 Placement{0.6, 0.2, 2.6}}) {
        SCOPED_TRACE(testing::Message() << "pad " << pad << " at " << at.x << ", " << at.y << " × " << at.scale);
        const QRectF frame(at.x, at.y, copy.width() * at.scale, copy.height() * at.scale);
        const QRect region = frame.toAlignedRect().adjusted(-2, -2, 2, 2);
        EXPECT_TRUE(resampledRegion(image, frame, region, pad) == resampledRegion(copy, frame, region));
      }
    }
  }
}

// A sampler shared by bands gives each band the rows the whole region has there, wherever the
// bands start (each band's boxes down are its own, the taps across are the whole region's).
TEST(ScreenshotSampling, ASamplerGivesEachBandTheWholeRegionsRows) {
  const QImage image = noise(97, 61, false, 3);
  for (const Placement at : {Placement{20.4, 6.7, 0.7256}, Placement{3.25, 1.5, 1.6}}) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y << " × " << at.scale);
    const QRectF frame(at.x, at.y, image.width() * at.scale, image.height() * at.scale);
    const QRect region = frame.toAlignedRect().adjusted(-1, -1, 1, 1);
    const QImage whole = resampledRegion(image, frame, region, 2);
    const RegionSampler sampler(image, frame, region.left(), region.width(), 2);
    for (int top = region.top(), rows = 1; top <= region.bottom(); top += rows, rows += 6) {
      const int height = std::min(rows, region.bottom() + 1 - top);
      EXPECT_TRUE(sampler.rows(top, height) == whole.copy(0, top - region.top(), region.width(), height)) << top;
    }
  }
  EXPECT_TRUE(RegionSampler(image, QRectF(0, 0, 0, 10), 0, 5).isNull());
}

// Enlarging keeps a smooth filter: two pixels become a ramp between them, not two blocks.
TEST(ScreenshotSampling, EnlargingInterpolatesLinearlyAndFlatStaysFlat) {
  QImage pair(2, 1, QImage::Format_RGB32);
  pair.setPixel(0, 0, qRgb(0, 0, 0));
  pair.setPixel(1, 0, qRgb(200, 200, 200));
  const QImage wide = resampledRegion(pair, QRectF(0, 0, 20, 10), QRect(0, 0, 20, 1));
  // Pixel centres 0.5 … 19.5 fall at image positions 0.025 … 0.975; between the two centres
  // (0.5 and 1.5) the ramp is linear, outside them the edge pixel repeats.
  for (int x = 0; x < 20; ++x) {
    const double u = (x + 0.5) / 10;
    EXPECT_NEAR(qRed(wide.pixel(x, 0)), 200 * std::clamp(u - 0.5, 0.0, 1.0), 0.6) << x;
  }
  QImage flat(37, 23, QImage::Format_ARGB32_Premultiplied);
  flat.fill(qRgba(40, 70, 100, 128));
  for (double scale : {0.41, 0.77, 1.0, 2.3}) {
    const QImage out = resampledRegion(flat, QRectF(0.3, 0.6, 37 * scale, 23 * scale), QRect(0, 0, 9, 7));
    for (QPoint p : {QPoint(0, 0), QPoint(8, 6), QPoint(4, 3)}) EXPECT_EQ(out.pixel(p), flat.pixel(0, 0)) << scale;
  }
  EXPECT_TRUE(resampledRegion(flat, QRectF(0, 0, 0, 10), QRect(0, 0, 4, 4)).isNull());
  EXPECT_TRUE(resampledRegion(flat.convertToFormat(QImage::Format_Grayscale8), QRectF(0, 0, 9, 9), QRect(0, 0, 4, 4)).isNull());
}

QTransform placed(const Placement& at, double degrees, QPointF pivot) {
  return QTransform(at.scale, 0, 0, at.scale, at.x, at.y) * QTransform::fromTranslate(-pivot.x(), -pivot.y()) *
         QTransform().rotate(degrees) * QTransform::fromTranslate(pivot.x(), pivot.y());
}

// The turned loop uses the upright filter: at no tilt it gives the exact area average too, and
// at a tilt its vector and plain loops agree exactly over many widths, phases and image kinds.
TEST(ScreenshotSampling, TurnedLoopMatchesTheUprightFilterAndItsPlainReference) {
  for (bool opaque : {true, false}) {
    const QImage image = noise(203, 131, opaque);
    const Placement at{20.37, 14.6, 0.7256};
    const QRectF frame(at.x, at.y, image.width() * at.scale, image.height() * at.scale);
    const QRect region = frame.adjusted(2, 2, -2, -2).toAlignedRect();
    QImage upright(region.size(), QImage::Format_ARGB32_Premultiplied);
    upright.fill(Qt::transparent);
    drawBoxFilteredSpans(upright, region.topLeft(), image, placed(at, 0, {}),
                         {InteriorBand{region.top(), region.height(), region.left(), region.right() + 1}});
    EXPECT_LE(worstChannel(upright, testsupport::exactAreaAverage(image, frame, region)), 1) << opaque;

    for (const Placement p : {at, Placement{3.1, 40.9, 0.51}, Placement{-7.5, 0.25, 1.0}, Placement{9.9, 1.2, 1.8}}) {
      for (double degrees : {8.0, -3.5, 0.01}) {
        SCOPED_TRACE(testing::Message() << opaque << " " << p.scale << " " << degrees);
        QImage vector(190, 150, QImage::Format_ARGB32_Premultiplied), plain(190, 150, QImage::Format_ARGB32_Premultiplied);
        vector.fill(qRgba(10, 20, 30, 200));
        plain.fill(qRgba(10, 20, 30, 200));
        std::vector<InteriorBand> spans;
        for (int y = 0; y < 150; ++y) spans.push_back({y, 1, y % 13 - 4, 190 - y % 7});  // reaching past both sides
        const QTransform toDevice = placed(p, degrees, {95, 75});
        drawBoxFilteredSpans(vector, {0, 0}, image, toDevice, spans);
        drawBoxFilteredSpansReference(plain, {0, 0}, image, toDevice, spans);
        EXPECT_EQ(vector, plain);
      }
    }
  }
}

// End to end: the screenshot of a composed canvas at its fractional layout position, untilted,
// is the exact area average of the source; tilted by a hair it is still the same filter.
TEST(ScreenshotSampling, ComposedScreenshotIsSharpAtItsFractionalPosition) {
  const QImage shot = noise(400, 250, true, 9);
  for (bool bar : {true, false}) {
    const CaptureSettings s{.padding = 40, .showTopBar = bar, .glassHighlight = false};
    const QSizeF canvas(640.3, 396.7);
    const QRectF frame = layoutScreenshotCanvas(canvas, shot.size(), s).screenshot;
    ASSERT_NE(frame.left(), std::floor(frame.left()));
    const QRect region = frame.adjusted(2, 2, -2, -2).toAlignedRect();
    const QImage out = ScreenshotCanvas(shot, s).render(canvas, 1, 1);
    EXPECT_GT(testsupport::areaAveragePsnr(out, shot, frame, region, s.cornerRadius), 50) << bar;

    CaptureSettings hair = s;
    hair.rotation = 0.001;
    const QImage turned = ScreenshotCanvas(shot, hair).render(canvas, 1, 1);
    EXPECT_GT(testsupport::areaAveragePsnr(turned, shot, frame, region, s.cornerRadius), 45) << bar;
  }
}

}  // namespace
}  // namespace vantorel
