// The drop shadow of a composed canvas against an independent oracle: the exact Gaussian of the
// shadow radius, applied to the card's shape dropped by its share of the radius. Every picture's
// shadow depends on the radius reaching the blur as it is given; the pixel-exact tests elsewhere
// only compare renders with each other.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "composition/ScreenshotCanvas.h"
#include "composition/ScreenshotCanvasLayout.h"

namespace vantorel {
namespace {

// The exact blur of a step of coverage 1 above edge (y < edge), at y.
double exactStep(double edge, double sigma, double y) { return 0.5 * std::erfc((y - edge) / (sigma * std::sqrt(2.0))); }

// Below the card's middle, far from its corners, the shadow is the blurred bottom edge of the card
// dropped by 0.45 × the radius, laid over the backdrop in black at 24 %: the backdrop keeps
// 1 − 0.24 × coverage of itself. The backdrop comes from a render whose shadow is unblurred and
// undropped, so that the card hides it. Within 2/255 of the exact Gaussian and half a level of
// dither.
TEST(CanvasShadow, FallsOffAsAnExactGaussianOfItsRadius) {
  QImage shot(1600, 1000, QImage::Format_RGB32);
  shot.fill(QColor(40, 60, 80));
  const QSizeF canvas(2400, 1488);
  const CanvasBackground light{{Color{0.86, 0.9, 0.94, 1}, Color{0.86, 0.9, 0.94, 1}}};
  for (const double radius : {12.0, 34.0, 60.0}) {
    SCOPED_TRACE(radius);
    const CaptureSettings s{.background = light, .padding = 48, .shadowRadius = radius, .showBorder = false,
                            .showTopBar = false, .glassHighlight = false};
    CaptureSettings unshadowed = s;
    unshadowed.shadowRadius = 0;
    const QImage out = ScreenshotCanvas(shot, s).render(canvas, 1);
    const QImage backdrop = ScreenshotCanvas(shot, unshadowed).render(canvas, 1);
    const ScreenshotCanvasLayout layout = layoutScreenshotCanvas(canvas, QSizeF(shot.size()), s);
    ASSERT_GT(layout.card.width(), 20 * radius);  // the middle column sees only the bottom edge
    const int x = int(layout.card.center().x());
    const double edge = layout.card.bottom() + 0.45 * radius;
    double worst = 0;
    int shaded = 0;
    for (int y = int(layout.card.bottom()) + 2; y < std::min(int(canvas.height()), int(edge + 4 * radius)); ++y) {
      const double base = qBlue(backdrop.pixel(x, y));
      const double expected = base * (1 - 0.24 * exactStep(edge, radius, y + 0.5));
      worst = std::max(worst, std::abs(qBlue(out.pixel(x, y)) - expected));
      shaded += base - qBlue(out.pixel(x, y)) >= 3;
    }
    EXPECT_LE(worst, 2.5);
    EXPECT_GT(shaded, 10);  // the profile really was measured across the shadow
  }
}

}  // namespace
}  // namespace vantorel
