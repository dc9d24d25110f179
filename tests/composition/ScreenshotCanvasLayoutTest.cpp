// The composition's geometry: the worked layouts, the title bar's dots and degenerate offers.
#include <gtest/gtest.h>

#include "composition/ScreenshotCanvasLayout.h"

namespace vantorel {
namespace {

// The canvas, image, padding and bar are the inputs. The two sizes and the card's top-left corner
// are the expected results, in canvas units.
struct LayoutCase {
  QSizeF canvas, image;
  double padding;
  bool bar;
  QSizeF screenshot, card;
  QPointF cardOrigin;
};

TEST(ScreenshotCanvasLayout, WorkedLayouts) {
  // The first row, traced: a margin of 46 a side leaves a card of at most 2308 × 1396, and padding
  // 96 leaves 2116 × 1204 inside it, 1162 high under the 42 bar. The scale is min(2116 / 1600,
  // 1162 / 1000) = 1.162, so the screenshot is 1859.2 × 1162. With the bar the card keeps its full
  // width; without it the card shrinks to the screenshot plus padding, 1926.4 + 192 = 2118.4 in
  // the second row.
  const LayoutCase cases[] = {
      {{2400, 1488}, {1600, 1000}, 96, true, {1859.2, 1162}, {2308, 1396}, {46, 46}},
      {{2400, 1488}, {1600, 1000}, 96, false, {1926.4, 1204}, {2118.4, 1396}, {140.8, 46}},
      {{2400, 1488}, {800, 1600}, 96, true, {581, 1162}, {2308, 1396}, {46, 46}},
      {{2400, 1488}, {800, 1600}, 96, false, {602, 1204}, {794, 1396}, {803, 46}},
      {{1180, 731.6}, {1600, 1000}, 96, true, {648.96, 405.6}, {1088, 639.6}, {46, 46}},
      {{2400, 1488}, {2880, 1800}, 24, true, {2089.6, 1306}, {2308, 1396}, {46, 46}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.canvas.width() << "x" << c.canvas.height() << " image " << c.image.width()
                                    << "x" << c.image.height() << " bar " << c.bar);
    const auto L = layoutScreenshotCanvas(c.canvas, c.image, CaptureSettings{.padding = c.padding, .showTopBar = c.bar});
    // The tolerance admits floating-point rounding and nothing more: a layout snapped to whole
    // pixels would fail on widths such as 648.96.
    EXPECT_NEAR(L.screenshot.width(), c.screenshot.width(), 1e-9);
    EXPECT_NEAR(L.screenshot.height(), c.screenshot.height(), 1e-9);
    EXPECT_NEAR(L.card.width(), c.card.width(), 1e-9);
    EXPECT_NEAR(L.card.height(), c.card.height(), 1e-9);
    EXPECT_NEAR(L.card.left(), c.cardOrigin.x(), 1e-9);
    EXPECT_NEAR(L.card.top(), c.cardOrigin.y(), 1e-9);
    EXPECT_EQ(L.cardCentre, QPointF(c.canvas.width() / 2, c.canvas.height() / 2));
    EXPECT_EQ(L.topBar.has_value(), c.bar);
    // The bar sits directly on the screenshot; a narrower screenshot is centred in the stack.
    const double top = c.bar ? L.topBar->bottom() : L.card.top() + c.padding;
    EXPECT_NEAR(L.screenshot.top(), top, 1e-9);
    EXPECT_NEAR(L.screenshot.center().x(), L.card.center().x(), 1e-9);
    // The bar spans the padded width of the card, not the screenshot's: for the 800 × 1600 image
    // it is 2116 wide over a screenshot of 581.
    if (c.bar) {
      EXPECT_NEAR(L.topBar->width(), L.card.width() - 2 * c.padding, 1e-9);
    }
  }
}

// Social and wide canvases: lengths stay absolute, so only the room left for the screenshot
// changes. Worked by hand from the layout rules (margin 46, padding p, bar 42).
TEST(ScreenshotCanvasLayout, OtherCanvasSizes) {
  // Unlike LayoutCase this holds whole rectangles, so positions are checked as well as sizes. An
  // empty topBar means the layout must report no bar.
  struct SizeCase {
    QSizeF canvas, image;
    double padding;
    bool bar;
    QRectF card, screenshot;
    std::optional<QRectF> topBar;
    QPointF bloomA, bloomB;
  };
  const SizeCase cases[] = {
      // 1:1. Content 796 × 796, 754 high under the bar; the width limits: s = 796 / 1600.
      {{1080, 1080}, {1600, 1000}, 96, true, {46, 174.25, 988, 731.5}, {142, 312.25, 796, 497.5},
       QRectF(142, 270.25, 796, 42), {280, 350}, {850, 750}},
      // 4:5 with a tall screenshot and no bar. Content 868 × 1138; the height limits: s = 0.71125.
      {{1080, 1350}, {800, 1600}, 60, false, {195.5, 46, 689, 1258}, {255.5, 106, 569, 1138}, std::nullopt,
       {280, 485}, {850, 885}},
      // 16:9. Content 1780 × 940, 898 under the bar; the height limits: s = 898 / 1800.
      {{1920, 1080}, {2880, 1800}, 24, true, {46, 46, 1828, 988}, {241.6, 112, 1436.8, 898},
       QRectF(70, 70, 1780, 42), {700, 350}, {1270, 750}},
  };
  for (const SizeCase& c : cases) {
    // The rectangle checks below share one lambda, so a failure's own line does not tell which
    // canvas it came from; the trace does.
    SCOPED_TRACE(testing::Message() << c.canvas.width() << "x" << c.canvas.height());
    const auto L = layoutScreenshotCanvas(c.canvas, c.image, CaptureSettings{.padding = c.padding, .showTopBar = c.bar});
    auto expectRect = [](const QRectF& actual, const QRectF& expected) {
      EXPECT_NEAR(actual.left(), expected.left(), 1e-9);
      EXPECT_NEAR(actual.top(), expected.top(), 1e-9);
      EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
      EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
    };
    expectRect(L.canvas, QRectF(QPointF(0, 0), c.canvas));
    expectRect(L.card, c.card);
    expectRect(L.screenshot, c.screenshot);
    // This has to stop the test on a mismatch, because the next line dereferences the layout's bar
    // whenever one is expected.
    ASSERT_EQ(L.topBar.has_value(), c.topBar.has_value());
    if (c.topBar) expectRect(*L.topBar, *c.topBar);
    EXPECT_EQ(L.cardCentre, QPointF(c.canvas.width() / 2, c.canvas.height() / 2));
    // The diameter is the canvas's shorter side, which is 1080 in all three cases, whether that is
    // the width or the height.
    EXPECT_EQ(L.bloomDiameter, 1080);
    EXPECT_EQ(L.bloomACentre, c.bloomA);
    EXPECT_EQ(L.bloomBCentre, c.bloomB);
  }
}

// The bloom centres are fixed offsets from the canvas centre and do not scale with the canvas:
// (-260, -190) and (+310, +210) here and on the smaller canvases above. A corner radius of 0 still
// leaves the plate rounded at 22.
TEST(ScreenshotCanvasLayout, BloomsAndPlateRadius) {
  const auto L = layoutScreenshotCanvas({2400, 1488}, {1600, 1000}, CaptureSettings{.cornerRadius = 0});
  EXPECT_EQ(L.bloomDiameter, 1488);
  EXPECT_EQ(L.bloomACentre, QPointF(1200 - 260, 744 - 190));
  EXPECT_EQ(L.bloomBCentre, QPointF(1200 + 310, 744 + 210));
  EXPECT_EQ(L.plateRadius, 22);
}

// Offsets are taken from the bar's own corner, so the bar's position drops out. The dots start 24
// in, stand 20 apart and sit at half the bar's height, 42 / 2 = 21.
TEST(ScreenshotCanvasLayout, DotsHugTheLeadingEdgeWhateverTheWidth) {
  for (double width : {120.0, 1088.0, 2116.0}) {
    const QRectF bar(300, 80, width, 42);
    const auto dots = titleBarDotCentres(bar);
    EXPECT_EQ(dots[0] - bar.topLeft(), QPointF(24, 21));
    EXPECT_EQ(dots[1] - bar.topLeft(), QPointF(44, 21));
    EXPECT_EQ(dots[2] - bar.topLeft(), QPointF(64, 21));
  }
}

TEST(ScreenshotCanvasLayout, OversizedPaddingAndEmptyImagesGiveAnEmptyScreenshot) {
  // The smallest preview canvas offers nothing above padding 143.8 with the bar.
  const auto L = layoutScreenshotCanvas({680, 421.6}, {1600, 1000}, CaptureSettings{.padding = 200});
  // The room left is negative, 421.6 - 92 - 400 - 42 = -112.4, and must be clamped to 0 rather
  // than give a negative or mirrored size.
  EXPECT_EQ(L.screenshot.width(), 0);
  EXPECT_EQ(L.screenshot.height(), 0);
  // The card keeps its bar and padding even so. At 442 it is taller than the 421.6 canvas and,
  // being centred, overhangs it by 10.2 at top and bottom.
  EXPECT_NEAR(L.card.height(), 42 + 400, 1e-9);
  EXPECT_EQ(L.card.center(), QPointF(340, 210.8));
  // An image without a size has no ratio to scale by. The sizes must still come out finite,
  // leaving a card of padding alone, 2 × 96 each way.
  const auto E = layoutScreenshotCanvas({2400, 1488}, {0, 0}, CaptureSettings{.showTopBar = false});
  EXPECT_EQ(E.screenshot.size(), QSizeF(0, 0));
  EXPECT_EQ(E.card.size(), QSizeF(192, 192));
}

}  // namespace
}  // namespace vantorel
