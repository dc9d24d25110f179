// Anchor pixels for the visual constants a glance would not catch: the frosting's white wash and
// blur, the two blooms' opacities, the canvas corner, the title bar's shade and the corner
// smoothing. Each expectation is derived from the constant itself, not read back from a rendering.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "model/CanvasBackground.h"
#include "composition/BackgroundPainting.h"
#include "model/CanvasPreset.h"
#include "composition/ScreenshotCanvas.h"
#include "raster/ContinuousRoundedRect.h"
#include "tests/support/SolidImage.h"

namespace vantorel {
namespace {

double channel(QRgb p, int shift) { return double((p >> shift) & 0xff); }

// The plate shows the backdrop blurred (a linear ramp is unchanged by a blur), saturated by 1.25
// about its luma and washed with 36 % white.
TEST(VisualConstants, FrostingWashesTheBackdropWithWhite) {
  const CaptureSettings s{.shadowRadius = 0, .showBorder = false, .glassHighlight = false};
  const QSizeF canvas(1200, 744);
  const auto L = layoutScreenshotCanvas(canvas, {1600, 1000}, s);
  const QImage out = ScreenshotCanvas(solidImage(1600, 1000, Qt::black), s).render(canvas, 1, 1);
  QImage backdrop(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&backdrop);
  paintCanvasBackground(p, s.background, QRectF(QPointF(0, 0), canvas));
  p.end();
  // In the top padding, right of the middle: clear of the glow, the middle colour's kink and the bar.
  for (const QPoint at : {QPoint(int(L.card.left() + 0.78 * L.card.width()), int(L.card.top()) + 40),
                          QPoint(int(L.card.left() + 0.9 * L.card.width()), int(L.card.top()) + 60)}) {
    SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
    const QRgb bg = backdrop.pixel(at);
    const double c[3] = {channel(bg, 16) / 255, channel(bg, 8) / 255, channel(bg, 0) / 255};
    const double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    for (int i = 0; i < 3; ++i) {
      const double saturated = std::clamp(luma + (c[i] - luma) * 1.25, 0.0, 1.0);
      EXPECT_NEAR(channel(out.pixel(at), 16 - 8 * i), 255 * (saturated * 0.64 + 0.36), 3) << i;
    }
  }
}

// The material's blur of 30 points, seen where the diagonal gradient bends at its middle colour:
// a blur leaves a straight ramp unchanged but rounds the bend, by the Gaussian-smoothed ramp
// c + s1 d + (s2 − s1) (d Φ(d/σ) + σ φ(d/σ)) at distance d along the gradient. Far from the corner
// glow, in the top and bottom padding, the plate's mean along the bend must match σ = 30 closely
// enough that a blur a sixth larger or smaller fails.
TEST(VisualConstants, FrostingBlurRoundsTheGradientsBend) {
  const CaptureSettings s{.background = background(CanvasPreset::mint),
                          .shadowRadius = 0,
                          .showBorder = false,
                          .showTopBar = false,
                          .glassHighlight = false};
  const double W = 2400, H = 1488, D = std::hypot(W, H);
  const auto L = layoutScreenshotCanvas({W, H}, {1600, 1000}, s);
  const QImage out = ScreenshotCanvas(solidImage(1600, 1000, Qt::black), s).render({W, H}, 1, 2);
  ASSERT_EQ(s.background.colors.size(), 3u);
  double stops[3][3];
  for (int j = 0; j < 3; ++j) {
    const Color& c = s.background.colors[std::size_t(j)];
    stops[j][0] = c.red, stops[j][1] = c.green, stops[j][2] = c.blue;
  }
  auto expected = [&](double d, double sigma, int i) {
    double c[3];
    for (int k = 0; k < 3; ++k) {
      const double mid = stops[1][k];
      const double s1 = (mid - stops[0][k]) * 2 / D, s2 = (stops[2][k] - mid) * 2 / D;
      const double bend = sigma > 0 ? d * 0.5 * std::erfc(-d / (sigma * std::sqrt(2.0))) +
                                          sigma * std::exp(-d * d / (2 * sigma * sigma)) / std::sqrt(2 * M_PI)
                                    : std::max(d, 0.0);
      c[k] = mid + s1 * d + (s2 - s1) * bend;
    }
    const double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    return 255 * (std::clamp(luma + (c[i] - luma) * 1.25, 0.0, 1.0) * 0.64 + 0.36);
  };
  double sum[3] = {}, sharp[3] = {}, wider[3] = {}, narrower[3] = {};
  int n = 0;
  for (const auto& [top, bottom] : {std::pair{L.card.top() + 8, L.screenshot.top() - 8},
                                     std::pair{L.screenshot.bottom() + 8, L.card.bottom() - 8}}) {
    for (int y = int(top); y < int(bottom); ++y) {
      // The pixel nearest the bend in this row, and its signed distance from it along the gradient.
      const int x = int(std::lround(((W * W + H * H) / 2 - (y + 0.5) * H) / W - 0.5));
      const double d = ((x + 0.5) * W + (y + 0.5) * H - (W * W + H * H) / 2) / D;
      for (int i = 0; i < 3; ++i) {
        sum[i] += channel(out.pixel(x, y), 16 - 8 * i) - expected(d, 30, i);
        sharp[i] += expected(d, 0, i) - expected(d, 30, i);
        wider[i] += expected(d, 35, i) - expected(d, 30, i);
        narrower[i] += expected(d, 25, i) - expected(d, 30, i);
      }
      ++n;
    }
  }
  ASSERT_GT(n, 100);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Red bends most in this preset: there the fixture tells the blur apart from one a sixth off.
    if (i == 0) {
      ASSERT_GT(std::abs(wider[i] / n), 0.25);
      ASSERT_GT(std::abs(narrower[i] / n), 0.25);
      ASSERT_GT(std::abs(sharp[i] / n), 1.5);
    }
    EXPECT_NEAR(sum[i] / n, 0, 0.15);
  }
}

// The blooms, white at 0.24 and black at 0.12 over discs of radius 744 blurred by 90 and 120:
// at each centre the other disc's blurred edge reaches in, by the normal distribution of the
// distance to that edge (the discs are far larger than their blurs).
TEST(VisualConstants, BloomsAtTheirCentres) {
  const QImage narrow = solidImage(100, 1000, Qt::black);  // a narrow card leaves both centres on the background
  // A dark background shows the white bloom best, a light one the black.
  for (const CanvasPreset preset : {CanvasPreset::graphite, CanvasPreset::aurora}) {
    const CaptureSettings on{.background = background(preset), .shadowRadius = 0, .showTopBar = false};
    CaptureSettings off = on;
    off.glassHighlight = false;
    const QImage with = ScreenshotCanvas(narrow, on).render({2400, 1488}, 1, 2);
    const QImage without = ScreenshotCanvas(narrow, off).render({2400, 1488}, 1, 2);
    const auto L = layoutScreenshotCanvas({2400, 1488}, {100, 1000}, on);
    ASSERT_FALSE(L.card.contains(L.bloomACentre));
    ASSERT_FALSE(L.card.contains(L.bloomBCentre));
    const double radius = 744;
    auto cover = [&](QPointF at, QPointF centre, double sigma) {
      const double inside = radius - std::hypot(at.x() - centre.x(), at.y() - centre.y());
      return 0.5 * std::erfc(-inside / (sigma * std::sqrt(2.0)));
    };
    for (const QPointF at : {L.bloomACentre, L.bloomBCentre}) {
      const double a = 0.24 * cover(at, L.bloomACentre, 90), b = 0.12 * cover(at, L.bloomBCentre, 120);
      for (int shift : {0, 8, 16}) {
        const double bg = channel(without.pixel(at.toPoint()), shift);
        EXPECT_NEAR(channel(with.pixel(at.toPoint()), shift), (bg + (255 - bg) * a) * (1 - b), 2) << at.x();
      }
    }
  }
}

// The whole picture is clipped to a continuous rounded rectangle of radius 28: the alpha along
// the corner is that shape's own area in each pixel (found by sampling it finely).
TEST(VisualConstants, CanvasCornerRadius) {
  const QImage out = ScreenshotCanvas(solidImage(160, 100, Qt::gray), CaptureSettings{}).render({600, 372}, 1, 1);
  const QPainterPath shape = continuousRoundedRect(QRectF(0, 0, 600, 372), 28);
  auto area = [&](QPoint at) {
    int corners = 0;
    for (const QPointF d : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1)}) corners += shape.contains(at + d);
    if (corners == 0 || corners == 4) return corners / 4.0;
    int inside = 0;
    for (int j = 0; j < 48; ++j)
      for (int i = 0; i < 48; ++i) inside += shape.contains(QPointF(at.x() + (i + 0.5) / 48, at.y() + (j + 0.5) / 48));
    return inside / (48.0 * 48.0);
  };
  for (int k = 0; k < 50; ++k) {
    for (const QPoint at : {QPoint(k, 0), QPoint(0, k), QPoint(k / 2, k / 2), QPoint(599 - k, 371), QPoint(599, k)}) {
      EXPECT_NEAR(qAlpha(out.pixel(at)), 255 * area(at), 3) << at.x() << "," << at.y();
    }
  }
}

// The bar darkens the plate beneath it with black at 0.08.
TEST(VisualConstants, TitleBarShade) {
  const CaptureSettings s{.padding = 60, .shadowRadius = 0, .glassHighlight = false};
  const auto L = layoutScreenshotCanvas({2400, 1488}, {1600, 1000}, s);
  const QImage out = ScreenshotCanvas(solidImage(1600, 1000, Qt::black), s).render({2400, 1488}, 1, 2);
  for (double along : {0.3, 0.6, 0.9}) {
    const int x = int(L.topBar->left() + along * L.topBar->width());
    const QRgb bar = out.pixel(x, int(L.topBar->top()) + 2), plate = out.pixel(x, int(L.topBar->top()) - 2);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(bar, shift), channel(plate, shift) * 0.92, 1.5) << along;
  }
}

// The corner's curve leaves each edge 1.6 radii from the corner (smoothing 0.6) and meets the
// diagonal where a circle of the radius would: distances of the outline from the top edge at
// points along it, for a radius of 100.
TEST(VisualConstants, CornerSmoothing) {
  const QPainterPath corner = continuousRoundedRect(QRectF(0, 0, 1000, 1000), 100);
  auto edgeDepth = [&](double x) {
    double outside = 0, inside = 200;
    for (int i = 0; i < 50; ++i) {
      const double m = (outside + inside) / 2;
      (corner.contains(QPointF(x, m)) ? inside : outside) = m;
    }
    return outside;
  };
  EXPECT_NEAR(edgeDepth(60), 8.435, 0.05);
  EXPECT_NEAR(edgeDepth(100), 0.959, 0.05);  // a circle's arc would already have met the edge here
  EXPECT_NEAR(edgeDepth(140), 0.022, 0.01);
  EXPECT_NEAR(edgeDepth(161), 0.0, 1e-6);
  double outside = 0, inside = 200;
  for (int i = 0; i < 50; ++i) {
    const double m = (outside + inside) / 2;
    (corner.contains(QPointF(m, m)) ? inside : outside) = m;
  }
  EXPECT_NEAR(outside, 100 * (1 - std::sqrt(0.5)), 0.05);
}

}  // namespace
}  // namespace vantorel
