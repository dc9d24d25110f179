#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

#include "composition/WelcomeCanvas.h"
#include "composition/WelcomePictureCache.h"
#include "raster/ContinuousRoundedRect.h"

namespace vantorel {
namespace {

constexpr QSizeF button(214, 40);

TEST(WelcomeCanvasLayout, CardFitsTheColumnUpToItsCap) {
  struct Case {
    QSizeF canvas;
    QSizeF card;
  };
  // Wo = W − 88, Ho = H − 152 with a 40-point button, a = min(Wo, 1.62 Ho); the card is
  // min(a, 620) by max(a / 1.62, 296).
  const Case cases[] = {
      {{680, 421.6}, {269.6 * 1.62, 296}},  // the smallest preview: content sets the height
      {{1180, 731.6}, {620, 579.6}},        // the largest preview: capped, narrower than 1.62 : 1
      {{936, 580.32}, {620, 428.32}},
      {{1600, 2000}, {620, 1512 / 1.62}},   // width-bound
      {{1180, 400}, {248 * 1.62, 296}},     // a / 1.62 = 248 < 296
  };
  for (const Case& c : cases) {
    const auto layout = layoutWelcomeCanvas(c.canvas, button);
    EXPECT_NEAR(layout.sampleCard.width(), c.card.width(), 1e-9) << c.canvas.width() << " × " << c.canvas.height();
    EXPECT_NEAR(layout.sampleCard.height(), c.card.height(), 1e-9) << c.canvas.width() << " × " << c.canvas.height();
    EXPECT_EQ(layout.canvas, QRectF(QPointF(0, 0), c.canvas));
  }
  const auto largest = layoutWelcomeCanvas({1180, 731.6}, button).sampleCard;
  EXPECT_GT(largest.height(), 620 / 1.62);
}

TEST(WelcomeCanvasLayout, CardNeverWiderThan620) {
  for (double width = 680; width <= 4000; width += 37) {
    for (double ratio : {0.3, 0.62, 1.0, 3.0}) {
      EXPECT_LE(layoutWelcomeCanvas({width, width * ratio}, button).sampleCard.width(), 620);
    }
  }
}

TEST(WelcomeCanvasLayout, ButtonSitsAtItsNaturalSizeCentredUnderTheCard) {
  for (QSizeF canvas : {QSizeF(680, 421.6), QSizeF(1180, 731.6), QSizeF(700, 300)}) {
    const auto layout = layoutWelcomeCanvas(canvas, button);
    const QRectF& card = layout.sampleCard;
    const QRectF& b = layout.importButton;
    EXPECT_EQ(b.size(), button);
    EXPECT_NEAR(b.top(), card.bottom() + 24, 1e-9);
    EXPECT_NEAR(b.center().x(), canvas.width() / 2, 1e-9);
    EXPECT_NEAR(card.center().x(), canvas.width() / 2, 1e-9);
    // The column is centred; a short canvas shares its overflow between top and bottom.
    EXPECT_NEAR(card.top(), canvas.height() - b.bottom(), 1e-9);
  }
}

TEST(WelcomeCanvasLayout, SampleCardPieces) {
  const auto card = layoutSampleCard({620, 539.6});
  EXPECT_EQ(card.titleBar, QRectF(0, 0, 620, 42));
  EXPECT_EQ(card.wash, QRectF(0, 42, 620, 539.6 - 42));
  EXPECT_EQ(card.glyph.size(), QSizeF(76, 76));
  EXPECT_EQ(card.logoTile.left(), 34);
  // The 186-point content column is centred in the wash under the title bar.
  EXPECT_NEAR(card.logoTile.top() - 42, 539.6 - card.colorTiles[0].bottom(), 1e-9);
  EXPECT_NEAR(card.textLines[0].top() - card.logoTile.top(), card.logoTile.bottom() - card.textLines[2].bottom(), 1e-9);
  EXPECT_EQ(card.textLines[1].left(), 34 + 96 + 14);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(card.colorTiles[i].width(), (620 - 68 - 24) / 3.0, 1e-9);
    EXPECT_EQ(card.colorTiles[i].height(), 72);
    EXPECT_EQ(card.tileDots[i].bottomLeft(), card.colorTiles[i].bottomLeft() + QPointF(12, -12));
  }
  EXPECT_NEAR(card.colorTiles[2].right(), 620 - 34, 1e-9);
  EXPECT_EQ(card.titleCapsule.right(), 620 - 18);
}

constexpr int margin = 46;

QImage renderWelcome(const CaptureSettings& settings, QSizeF size, double scale = 1) {
  QImage image(QSize(int(std::ceil((size.width() + 2 * margin) * scale)), int(std::ceil((size.height() + 2 * margin) * scale))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(margin, margin);
  WelcomePictureCache cache;
  WelcomeCanvas{settings}.paint(painter, size, button, cache);
  return image;
}

TEST(WelcomeCanvasPaint, FillsExactlyItsRectangle) {
  const QSizeF size(680, 421.6);
  const QImage image = renderWelcome({}, size);
  const int left = margin, top = margin;
  const int right = margin + 680, bottom = margin + 421;  // last full row ends at 421
  // Just inside every edge the canvas is opaque; just outside only the faint shadow remains.
  for (int x : {left + 200, left + 340, left + 480}) {
    EXPECT_EQ(qAlpha(image.pixel(x, top + 1)), 255);
    EXPECT_EQ(qAlpha(image.pixel(x, bottom - 2)), 255);
    EXPECT_LT(qAlpha(image.pixel(x, top - 2)), 40);
    EXPECT_LT(qAlpha(image.pixel(x, bottom + 3)), 40);
  }
  for (int y : {top + 150, top + 210, top + 300}) {
    EXPECT_EQ(qAlpha(image.pixel(left + 1, y)), 255);
    EXPECT_EQ(qAlpha(image.pixel(right - 2, y)), 255);
    EXPECT_LT(qAlpha(image.pixel(left - 3, y)), 40);
    EXPECT_LT(qAlpha(image.pixel(right + 2, y)), 40);
  }
  // The corners are rounded away.
  EXPECT_LT(qAlpha(image.pixel(left, top)), 40);
  EXPECT_LT(qAlpha(image.pixel(right - 1, top)), 40);
}

TEST(WelcomeCanvasPaint, OnlyTheBackgroundSettingShows) {
  const QSizeF size(680, 421.6);
  const QImage aurora = renderWelcome({}, size);
  const QImage others = renderWelcome(
      CaptureSettings{.padding = 10, .cornerRadius = 0, .shadowRadius = 0, .rotation = 12, .showBorder = false,
                      .showTopBar = false, .glassHighlight = false},
      size);
  EXPECT_EQ(aurora, others);

  const QImage graphite = renderWelcome(CaptureSettings{.background = background(CanvasPreset::graphite)}, size);
  // A background spot away from the card: the dark preset is much darker there.
  const QPoint spot(margin + 30, margin + 400);
  EXPECT_LT(qGray(graphite.pixel(spot)) + 60, qGray(aurora.pixel(spot)));
}

// The held picture is blitted by whole device pixels: it must match a fresh painting, also at a
// fractional offset, a device scale of 2, and with a backdrop already under it. Composing the
// layers onto transparency first rounds twice and the held backdrop is painted at reduced
// resolution, hence a few levels of slack; on the canvas's own antialiased outline the reduced
// backdrop and the separate layers blend a little differently.
TEST(WelcomeCanvasPaint, HeldPictureMatchesAFreshPainting) {
  struct Case {
    QPointF offset;
    double scale;
    CanvasBackground backdrop = background(CanvasPreset::sunset);
  };
  // A see-through backdrop shows the outer shadow under the whole canvas, which the held layers
  // otherwise leave out there.
  CanvasBackground seeThrough = background(CanvasPreset::sunset);
  for (Color& colour : seeThrough.colors) colour = colour.withOpacity(0.5);
  // One cache for every case, as one preview holds it: the last case meets the first one's
  // picture under another backdrop.
  WelcomePictureCache cache;
  for (const Case& c : {Case{{46, 46}, 1}, Case{{22.25, 30.5}, 2}, Case{{10.5, 0}, 1.5}, Case{{46, 46}, 1, seeThrough}}) {
    auto render = [&](bool held) {
      QImage image(QSize(int(800 * c.scale), int(560 * c.scale)), QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(c.scale);
      image.fill(QColor::fromRgbF(0.955f, 0.958f, 0.965f));
      QPainter painter(&image);
      painter.translate(c.offset);
      const WelcomeCanvas canvas{CaptureSettings{.background = c.backdrop}};
      if (held) {
        canvas.paint(painter, {680, 421.6}, button, cache);
      } else {
        canvas.paintUncached(painter, {680, 421.6}, button);
      }
      return image;
    };
    const QImage fresh = render(false);
    QImage outline(fresh.size(), QImage::Format_Alpha8);
    outline.fill(Qt::transparent);
    {
      QPainter p(&outline);
      p.scale(c.scale, c.scale);
      p.translate(c.offset);
      p.strokePath(continuousRoundedRect(QRectF(0, 0, 680, 421.6), 30), QPen(Qt::black, 3 / c.scale));
    }
    for (int pass = 0; pass < 2; ++pass) {  // the first pass makes the picture, the second reuses it
      const QImage held = render(true);
      int worst = 0, worstOnOutline = 0;
      for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
          const QRgb a = fresh.pixel(x, y), b = held.pixel(x, y);
          const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
          int& into = outline.constScanLine(y)[x] ? worstOnOutline : worst;
          into = std::max(into, d);
        }
      }
      EXPECT_LE(worst, 6) << "offset " << c.offset.x() << ", " << c.offset.y() << " scale " << c.scale;
      EXPECT_LE(worstOnOutline, 16) << "offset " << c.offset.x() << ", " << c.offset.y() << " scale " << c.scale;
    }
  }
}

TEST(WelcomeCanvasPaint, UnusableSizesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (QSizeF size : {QSizeF(0, 0), QSizeF(-100, 300), QSizeF(nan, 300), QSizeF(300, inf)}) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      WelcomePictureCache cache;
      WelcomeCanvas{}.paint(painter, size, button, cache);
    }
    EXPECT_EQ(image, [] {
      QImage blank(64, 64, QImage::Format_ARGB32_Premultiplied);
      blank.fill(Qt::transparent);
      return blank;
    }());
    const auto layout = layoutWelcomeCanvas(size, {nan, -5});
    EXPECT_GE(layout.sampleCard.width(), 0);
    EXPECT_TRUE(std::isfinite(layout.sampleCard.top()) || !std::isfinite(size.height()));
  }
}

}  // namespace
}  // namespace vantorel
