// Pixels of rendered canvases: size, transparent corners, background anchors, the card and its
// flags, and which way the tilt turns.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>

#include "composition/BackgroundPainting.h"
#include "composition/ScreenshotCanvas.h"
#include "tests/support/SolidImage.h"

namespace vantorel {
namespace {

int channelDistance(QRgb a, QColor b) {
  return std::max({std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue())});
}

TEST(ScreenshotCanvasRender, BackgroundAnchors) {
  const CanvasBackground bg = background(CanvasPreset::sunset);
  QImage image(1800, 1100, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  paintCanvasBackground(p, bg, QRectF(0, 0, 1800, 1100));
  p.end();
  const Color c1 = bg.colors[0];
  const QColor lit = QColor::fromRgbF(float(c1.red * 0.72 + 0.28), float(c1.green * 0.72 + 0.28), float(c1.blue * 0.72 + 0.28));
  EXPECT_LE(channelDistance(image.pixel(0, 0), lit), 2);
  EXPECT_LE(channelDistance(image.pixel(1799, 1099), bg.colors[2].toQColor()), 3);
}

TEST(ScreenshotCanvasRender, ExportPictureShape) {
  const QImage shot = solidImage(1600, 1000, QColor(200, 30, 30));
  for (bool bloom : {true, false}) {
    const QImage out = ScreenshotCanvas(shot, CaptureSettings{.rotation = 8, .glassHighlight = bloom})
                           .render({2400, 1488}, 1, 2);
    ASSERT_EQ(out.size(), QSize(2400, 1488));
    for (QPoint corner : {QPoint(0, 0), QPoint(2399, 0), QPoint(0, 1487), QPoint(2399, 1487)})
      EXPECT_EQ(qAlpha(out.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(qAlpha(out.pixel(1200, 10)), 255);
  }
  // Without blooms and away from a narrow card, the right edge near the bottom is nearly colour 3.
  const CaptureSettings plain{.showTopBar = false, .glassHighlight = false};
  const QImage out = ScreenshotCanvas(solidImage(100, 1000, Qt::red), plain).render({2400, 1488}, 1, 1);
  EXPECT_LE(channelDistance(out.pixel(2399, 1420), plain.background.colors[2].toQColor()), 4);
}

TEST(ScreenshotCanvasRender, CardCentredWithItsBarAndBorder) {
  const QImage shot = solidImage(1000, 1000, QColor(200, 30, 30));
  const QColor red(200, 30, 30);
  for (bool bar : {true, false}) {
    for (bool border : {true, false}) {
      SCOPED_TRACE(testing::Message() << "bar " << bar << " border " << border);
      const CaptureSettings s{.showBorder = border, .showTopBar = bar, .glassHighlight = false};
      const auto L = layoutScreenshotCanvas({2400, 1488}, {1000, 1000}, s);
      const QImage out = ScreenshotCanvas(shot, s).render({2400, 1488}, 1, 3);
      EXPECT_LE(channelDistance(out.pixel(1200, 744), red), 2);
      EXPECT_LE(channelDistance(out.pixel(int(L.screenshot.left()) + 3, 744), red), 2);
      EXPECT_LE(channelDistance(out.pixel(int(L.screenshot.right()) - 3, 744), red), 2);
      // The plate is a lighter frosting; the bar darkens its band and carries the red dot.
      const QPoint plate(int(L.card.left()) + 60, int(L.card.top()) + 40);
      const QRgb platePx = out.pixel(plate);
      if (bar) {
        const QRgb band = out.pixel(int(L.topBar->left()) + 200, int(L.topBar->top()) + 21);
        EXPECT_LT(qGreen(band), qGreen(platePx) - 8);
        const QPointF dot = titleBarDotCentres(*L.topBar)[0];
        EXPECT_GT(qRed(out.pixel(dot.toPoint())), 230);
        EXPECT_LT(qGreen(out.pixel(dot.toPoint())), 90);
      }
      // The border lies on the plate's top edge, half outside it.
      const QRgb edge = out.pixel(1200, int(L.card.top()));
      const QRgb inside = out.pixel(1200, int(L.card.top()) + 3);
      if (border) {
        EXPECT_GT(qRed(edge), qRed(inside) + 15);
      } else {
        EXPECT_LE(qRed(edge), qRed(inside) + 3);
      }
    }
  }
}

TEST(ScreenshotCanvasRender, TiltTurnsClockwiseWithItsShadow) {
  const QImage shot = solidImage(1000, 1000, QColor(200, 30, 30));
  auto isRed = [](QRgb px) { return qRed(px) > 180 && qGreen(px) < 60; };
  auto render = [&](double rotation) {
    return ScreenshotCanvas(shot, CaptureSettings{.shadowRadius = 0, .rotation = rotation, .showTopBar = false,
                                                  .glassHighlight = false})
        .render({2400, 1488}, 1, 1);
  };
  // The screenshot spans x 598 .. 1802 from y 142; a clockwise turn lowers its right end.
  const QImage cw = render(8), ccw = render(-8), flat = render(0);
  EXPECT_TRUE(isRed(flat.pixel(1700, 160)) && isRed(flat.pixel(700, 160)));
  EXPECT_FALSE(isRed(cw.pixel(1700, 160)));
  EXPECT_TRUE(isRed(cw.pixel(700, 160)));
  EXPECT_TRUE(isRed(ccw.pixel(1700, 160)));
  EXPECT_FALSE(isRed(ccw.pixel(700, 160)));

  // The shadow's drop turns with the card: with a strong tilt it falls down and to the left.
  auto shadowed = [&](double rotation) {
    return ScreenshotCanvas(shot, CaptureSettings{.padding = 200, .shadowRadius = 40, .rotation = rotation,
                                                  .showTopBar = false, .glassHighlight = false})
        .render({2400, 1488}, 1, 1);
  };
  // The square card spans x 502 .. 1898 either way; turned by 90 degrees its drop points left.
  const QImage down = shadowed(0), turned = shadowed(90);
  EXPECT_LT(qGreen(turned.pixel(482, 744)), qGreen(down.pixel(482, 744)) - 3);
  EXPECT_GT(qGreen(turned.pixel(1918, 744)), qGreen(down.pixel(1918, 744)) + 3);
  EXPECT_GT(qGreen(turned.pixel(1200, 1460)), qGreen(down.pixel(1200, 1460)) + 3);
}

TEST(ScreenshotCanvasRender, DegenerateInputsDoNotCrash) {
  const QImage shot = solidImage(40, 20, Qt::blue);
  EXPECT_EQ(ScreenshotCanvas(shot, CaptureSettings{.padding = 500}).render({680, 421.6}, 2, 2).size(), QSize(1360, 843));
  EXPECT_FALSE(ScreenshotCanvas(QImage(), CaptureSettings{}).render({680, 421.6}, 1, 1).isNull());
  EXPECT_TRUE(ScreenshotCanvas(shot, CaptureSettings{}).render({0, 0}, 1, 1).isNull());
  EXPECT_FALSE(
      ScreenshotCanvas(shot, CaptureSettings{.padding = -40, .cornerRadius = -5, .shadowRadius = -3}).render({300, 200}, 1, 1).isNull());
}

// The command-line composer and the app paint with different thread counts; their files must
// match byte for byte, antialiased tilted edges included.
TEST(ScreenshotCanvasRender, PixelsDoNotDependOnTheThreadCount) {
  QImage shot(1500, 940, QImage::Format_RGB32);
  shot.fill(QColor(240, 240, 244));
  QPainter p(&shot);
  for (int y = 20; y < shot.height(); y += 23) p.fillRect(QRect(60, y, 1300, 7), QColor(40, 40, 60));
  p.fillRect(QRect(500, 200, 400, 300), QColor(80, 160, 220));
  p.end();
  const CaptureSettings s{.shadowRadius = 30, .rotation = -6.5, .showBorder = true};
  const QImage one = ScreenshotCanvas(shot, s).render({2400, 1488}, 1, 1);
  for (int threads : {3, 8}) {
    const QImage many = ScreenshotCanvas(shot, s).render({2400, 1488}, 1, threads);
    ASSERT_EQ(many.size(), one.size());
    int differing = 0;
    for (int y = 0; y < one.height(); ++y)
      differing += std::memcmp(one.constScanLine(y), many.constScanLine(y), size_t(one.width()) * 4) != 0;
    EXPECT_EQ(differing, 0) << threads << " threads";
  }
}

// An opaque screenshot is laid down by a faster path than a translucent one (its rows sampled
// straight into the picture, the clip's rim blended afterwards): the same screenshot in a format
// with an alpha channel, all opaque, takes the general path and must give every byte the same,
// upright and turned, with and without its rounded corners.
TEST(ScreenshotCanvasRender, AnOpaqueScreenshotPaintsAsTheSameOneWithAlpha) {
  QImage shot(700, 430, QImage::Format_RGB32);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) shot.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255));
  const QImage withAlpha = shot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (const CaptureSettings& s : {CaptureSettings{}, CaptureSettings{.padding = 40, .cornerRadius = 0},
                                  CaptureSettings{.cornerRadius = 30, .rotation = 2.5}}) {
    SCOPED_TRACE(testing::Message() << "corners " << s.cornerRadius << ", tilt " << s.rotation);
    for (const double scale : {1.0, 1.5}) {
      const QImage plain = ScreenshotCanvas(shot, s).render({900, 560}, scale, 1);
      const QImage alpha = ScreenshotCanvas(withAlpha, s).render({900, 560}, scale, 1);
      ASSERT_EQ(plain.size(), alpha.size());
      int differing = 0;
      for (int y = 0; y < plain.height(); ++y)
        differing += std::memcmp(plain.constScanLine(y), alpha.constScanLine(y), size_t(plain.width()) * 4) != 0;
      EXPECT_EQ(differing, 0) << "scale " << scale;
    }
  }
}

// Rendered into the pixels a window shows, over its colour: every byte as a painter filling that
// colour and drawing the picture over it, the rounded corners, a fractional edge and the tilted
// card's shadow at the canvas edge included.
TEST(ScreenshotCanvasRender, RenderedOverABackdropAsAPainterDrawsTheFrameOverIt) {
  const QImage shot = solidImage(640, 400, QColor(30, 90, 160));
  const QRgb backdrop = qRgb(236, 236, 238);
  for (const double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const CaptureSettings s{.padding = 30, .rotation = 4};
    const QSizeF size(700, 433.3);
    CanvasRenderCache cache(CanvasRenderCache::Use::preview), other(CanvasRenderCache::Use::preview);
    const QImage frame = ScreenshotCanvas(shot, s).render(size, scale, 2, &cache);
    QImage want(frame.size(), QImage::Format_RGB32);
    want.fill(backdrop);
    QPainter(&want).drawImage(QRect(QPoint(0, 0), frame.size()), frame, frame.rect());
    QImage got(ScreenshotCanvas::framePixels(size, scale), QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(ScreenshotCanvas(shot, s).renderInto(got, size, scale, 2, &other, backdrop));
    EXPECT_TRUE(got == want.convertToFormat(QImage::Format_ARGB32_Premultiplied));  // opaque throughout
    EXPECT_FALSE(ScreenshotCanvas(shot, s).renderInto(got, size, scale, 2, &other, qRgba(236, 236, 238, 128)));
  }
}

TEST(ScreenshotCanvasRender, CachedFramesMatchUncachedOnes) {
  const QImage shot = solidImage(2880, 1800, QColor(40, 120, 200));
  CanvasRenderCache cache;
  for (double padding : {96.0, 60.0, 96.0}) {
    const CaptureSettings s{.padding = padding, .rotation = 3};
    const QImage cached = ScreenshotCanvas(shot, s).render({1180, 731.6}, 2, 2, &cache);
    const QImage fresh = ScreenshotCanvas(shot, s).render({1180, 731.6}, 2, 1);
    ASSERT_EQ(cached.size(), fresh.size());
    int worst = 0;
    for (int y = 0; y < cached.height(); y += 7)
      for (int x = 0; x < cached.width(); x += 7)
        worst = std::max(worst, channelDistance(cached.pixel(x, y), QColor::fromRgba(fresh.pixel(x, y))));
    EXPECT_LE(worst, 1);
  }
}

// The preview's cache scales the backdrop up undithered: a warm frame must still be exactly what a
// cold preview cache paints, and stay within a level or so of the export's dithered pixels.
TEST(ScreenshotCanvasRender, PreviewFramesMatchColdPreviewFramesAndStayNearTheExport) {
  const QImage shot = solidImage(2880, 1800, QColor(40, 120, 200));
  CanvasRenderCache cache(CanvasRenderCache::Use::preview);
  for (double padding : {96.0, 60.0, 96.0}) {
    const CaptureSettings s{.padding = padding, .rotation = 3};
    const QImage warm = ScreenshotCanvas(shot, s).render({1180, 731.6}, 2, 2, &cache);
    CanvasRenderCache coldCache(CanvasRenderCache::Use::preview);
    const QImage cold = ScreenshotCanvas(shot, s).render({1180, 731.6}, 2, 1, &coldCache);
    CanvasRenderCache exactCache;
    const QImage exact = ScreenshotCanvas(shot, s).render({1180, 731.6}, 2, 1, &exactCache);
    ASSERT_EQ(warm.size(), cold.size());
    int differingRows = 0;
    for (int y = 0; y < warm.height(); ++y)
      differingRows += std::memcmp(warm.constScanLine(y), cold.constScanLine(y), size_t(warm.width()) * 4) != 0;
    EXPECT_EQ(differingRows, 0) << padding;
    int worst = 0;
    bool anyDiffers = false;
    for (int y = 0; y < warm.height(); y += 7)
      for (int x = 0; x < warm.width(); x += 7) {
        anyDiffers |= warm.pixel(x, y) != exact.pixel(x, y);
        worst = std::max(worst, channelDistance(warm.pixel(x, y), QColor::fromRgba(exact.pixel(x, y))));
      }
    EXPECT_LE(worst, 2) << padding;
    EXPECT_TRUE(anyDiffers) << "the exact cache should keep the dithered backdrop";
  }
}

}  // namespace
}  // namespace vantorel
