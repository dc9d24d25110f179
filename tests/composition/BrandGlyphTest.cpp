/*
 * Checks the aperture mark as bare path geometry, then the brand glyph as rendered pixels. The
 * path tests compare points, chords and sampled distances with circle trigonometry, and nothing is
 * drawn. The glyph tests paint into a transparent image with a border around the container, so
 * drawing that strays outside shows up as alpha. They then scan everything beyond the outline and
 * probe single pixels at fixed offsets from the centre. Container sizes 74, 40 and 256 show which
 * parts follow the container and which keep their size.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "composition/ApertureMark.h"
#include "composition/BrandGlyph.h"
#include "raster/ContinuousRoundedRect.h"

namespace vantorel {
namespace {

// Expected coordinates are written to three decimals, so rounding alone can put them off by up to
// 0.0005.
constexpr double tolerance = 1e-3;

void expectNear(QPointF actual, QPointF expected, const char* what) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
  EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
}

// On-curve points of a path in order (control points of curves left out).
std::vector<QPointF> onCurvePoints(const QPainterPath& path) {
  std::vector<QPointF> points;
  for (int i = 0; i < path.elementCount(); ++i) {
    const auto e = path.elementAt(i);
    if (e.type == QPainterPath::CurveToElement) {
      // Qt stores a cubic as one CurveToElement and two data elements, the last being the end
      // point. Advancing by two reads that point, and the loop's own increment then moves past the
      // curve.
      i += 2;
      points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    } else {
      points.emplace_back(e.x, e.y);
    }
  }
  return points;
}

TEST(ApertureMark, ReferencePointsOfTheUnitSquare) {
  const QPainterPath path = ApertureMark{}.path(QRectF(0, 0, 100, 100));
  const auto points = onCurvePoints(path);
  ASSERT_FALSE(points.empty());
  // With centre (50, 50) and radius 42, 8° gives 50 + 42·cos 8° = 91.591 and 50 + 42·sin 8° =
  // 55.845. Since y points down, angles grow clockwise on screen.
  expectNear(points.front(), {91.591, 55.845}, "start at 8°");
  expectNear(points.back(), {91.362, 42.707}, "end at 350°");

  // The first arc's end and the second arc's start are the two ends of the first chord.
  int moves = 0;
  std::vector<std::pair<QPointF, QPointF>> chords;
  for (int i = 0; i < path.elementCount(); ++i) {
    const auto e = path.elementAt(i);
    if (e.type == QPainterPath::MoveToElement) ++moves;
    if (e.type == QPainterPath::LineToElement) {
      // The element before a line is where the preceding arc ended, so it serves as the chord's
      // start.
      const auto before = path.elementAt(i - 1);
      chords.emplace_back(QPointF(before.x, before.y), QPointF(e.x, e.y));
    }
  }
  EXPECT_EQ(moves, 1);
  // Arcs of 42° (8° to 50°) and gaps of 18° (50° to 68°) fill the ring: six arcs and five chords
  // make 252° + 90° = 342°, the span from 8° to 350°.
  ASSERT_EQ(chords.size(), 5u);
  expectNear(chords[0].first, {76.997, 82.174}, "first arc end at 50°");
  expectNear(chords[0].second, {65.733, 88.942}, "second arc start at 68°");
  for (const auto& [from, to] : chords) {
    EXPECT_NEAR(QLineF(from, to).length(), 2 * 42 * std::sin(9 * std::numbers::pi / 180), tolerance);
  }
}

TEST(ApertureMark, RingStaysOnItsCircleAndIsOpenOnTheRight) {
  struct Case {
    QRectF rect;
    QPointF centre;
    double radius;
  };
  // The radius is 0.42 of the shorter side: 42 for 200 by 100, and 12.18 for a width of 29.
  for (const Case& c : {Case{{0, 0, 100, 100}, {50, 50}, 42}, Case{{10, 20, 200, 100}, {110, 70}, 42},
                        Case{{-30, 5, 29, 60}, {-15.5, 35}, 12.18}}) {
    const QPainterPath path = ApertureMark{}.path(c.rect);
    // A chord over 18° comes closest to the centre at its midpoint, r·cos 9°, about 41.48 for
    // radius 42. Samples must therefore lie between that depth and the radius.
    const double chordDepth = c.radius * std::cos(9 * std::numbers::pi / 180);
    for (int step = 0; step <= 400; ++step) {
      const QPointF p = path.pointAtPercent(step / 400.0);
      const double distance = QLineF(c.centre, p).length();
      EXPECT_LE(distance, c.radius + tolerance);
      EXPECT_GE(distance, chordDepth - tolerance);
      double angle = std::atan2(p.y() - c.centre.y(), p.x() - c.centre.x()) * 180 / std::numbers::pi;
      // atan2 returns -180° to 180°; shifting negatives lets the opening be tested as above 350 or
      // below 8.
      if (angle < 0) angle += 360;
      // Nothing crosses the opening between 350° and 8° (through 0°, pointing right).
      EXPECT_FALSE(angle > 350 + 0.01 || angle < 8 - 0.01) << "angle " << angle << " at step " << step;
    }
  }
}

TEST(ApertureMark, EmptyRectCollapsesToTheCentre) {
  for (const QRectF& rect : {QRectF(10, 20, 0, 50), QRectF(10, 20, 50, 0)}) {
    const QPainterPath path = ApertureMark{}.path(rect);
    ASSERT_GT(path.elementCount(), 0);
    for (int i = 0; i < path.elementCount(); ++i) {
      expectNear(QPointF(path.elementAt(i).x, path.elementAt(i).y), rect.center(), "every point");
    }
  }
}

TEST(BrandGlyph, FrameIsTheLargestCentredSquare) {
  struct Case {
    QRectF container;
    QRectF frame;
  };
  // In 120 by 74 the side is 74 and the spare 46 is split into 23 on each side. A zero width gives
  // an empty frame that is still centred, at y = 15.
  for (const Case& c : {Case{{0, 0, 120, 74}, {23, 0, 74, 74}}, Case{{0, 0, 74, 120}, {0, 23, 74, 74}},
                        Case{{5, 5, 40, 40}, {5, 5, 40, 40}}, Case{{0, 0, 0, 30}, {0, 15, 0, 0}}}) {
    EXPECT_EQ(BrandGlyph::frame(c.container), c.frame);
  }
}

constexpr int margin = 20;

QImage renderGlyph(QSizeF container, double scale = 1) {
  QImage image(QSize(int((container.width() + 2 * margin) * scale), int((container.height() + 2 * margin) * scale)),
               QImage::Format_ARGB32_Premultiplied);
  // Painting stays in points while pixel() reads device pixels, so at scale 2 callers must double
  // their coordinates.
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  BrandGlyph{}.paint(painter, QRectF(QPointF(margin, margin), container));
  return image;
}

QRectF containerIn(QSizeF container) { return QRectF(QPointF(margin, margin), container); }

// Every pixel that the rounded square does not touch is fully transparent, whatever the card,
// its shadow or the dot would have drawn there.
void expectNothingOutsideOutline(const QImage& image, const QPainterPath& outline) {
  int checked = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The pixel is widened by half a pixel on every side, which exempts antialiased edge pixels
      // from the alpha check.
      if (outline.intersects(QRectF(x - 0.5, y - 0.5, 2, 2))) continue;
      ++checked;
      ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << "pixel " << x << ", " << y;
    }
  }
  // Guards against a pass where the outline covered the whole image and no pixel was tested.
  EXPECT_GT(checked, 0);
}

bool isAmber(QRgb p) { return qAlpha(p) == 255 && qRed(p) > 240 && std::abs(qGreen(p) - 199) < 8 && qBlue(p) < 100; }

TEST(BrandGlyph, At74InAWideContainerIsASquareWithItsDot) {
  const QSizeF container(120, 74);
  const QImage image = renderGlyph(container);
  expectNothingOutsideOutline(image, BrandGlyph::outline(containerIn(container)));

  const QPointF centre = containerIn(container).center();
  // The dot sits at a fixed (25, -24) from the centre, inside this tile's half side of 37.
  EXPECT_TRUE(isAmber(image.pixel((centre + QPointF(25, -24)).toPoint())));
  // The glyph is not stretched: the wide container's sides stay empty.
  EXPECT_EQ(qAlpha(image.pixel(margin + 10, int(centre.y()))), 0);
  EXPECT_EQ(qAlpha(image.pixel(margin + 110, int(centre.y()))), 0);
  EXPECT_EQ(qAlpha(image.pixel(int(centre.x()), margin + 1)), 255);
}

TEST(BrandGlyph, At40TheCardIsCutAndTheDotIsGone) {
  const QSizeF container(40, 40);
  const QImage image = renderGlyph(container, 2);
  QPainterPath outline = BrandGlyph::outline(containerIn(container));
  outline = QTransform::fromScale(2, 2).map(outline);
  expectNothingOutsideOutline(image, outline);

  // The 48-point card reaches the tile's left and right edges at mid-height.
  const QPointF centre = containerIn(container).center() * 2;
  // The tile covers device x 40 to 120, so 42 and 117 lie just inside its edges. An uncut card
  // would span 32 to 128.
  for (int x : {int(centre.x()) - 38, int(centre.x()) + 37}) {
    const QRgb p = image.pixel(x, int(centre.y()));
    EXPECT_EQ(qAlpha(p), 255);
    EXPECT_GT(qGreen(p), 225) << "card white at x " << x;
  }
  // The dot's offset of 25 exceeds the half side of 20, placing it outside the tile.
  EXPECT_EQ(qAlpha(image.pixel(((containerIn(container).center() + QPointF(25, -24)) * 2).toPoint())), 0);
}

TEST(BrandGlyph, OnlyTheTileScales) {
  const QSizeF container(256, 256);
  const QImage image = renderGlyph(container);
  expectNothingOutsideOutline(image, BrandGlyph::outline(containerIn(container)));
  const QPointF centre = containerIn(container).center();
  // The same offset as at 74 finds the dot here, so its position does not grow with the tile.
  EXPECT_TRUE(isAmber(image.pixel((centre + QPointF(25, -24)).toPoint())));
  // Card white at the centre, the bare tile gradient 40 points above it (card stays 38 high).
  EXPECT_GT(qBlue(image.pixel(centre.toPoint())), 235);
  EXPECT_GT(qGreen(image.pixel(centre.toPoint())), 235);
  const QRgb above = image.pixel((centre + QPointF(0, -40)).toPoint());
  EXPECT_LT(qRed(above), 200);
  // The mark's ring (radius 12.18 around centre + (4, 0)) is dark; its inside is card white.
  EXPECT_LT(qGreen(image.pixel((centre + QPointF(4 - 12.18, 0)).toPoint())), 150);
  EXPECT_GT(qGreen(image.pixel((centre + QPointF(4, 0)).toPoint())), 225);
}

}  // namespace
}  // namespace vantorel
