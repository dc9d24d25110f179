#include "composition/CanvasFrame.h"

// Sections: geometry and tilt · shadow · screenshot · border · outlines · prepareFrame.

#include <algorithm>
#include <vector>

#include "composition/CanvasBackdrop.h"
#include "composition/CanvasLook.h"
#include "composition/ScreenshotLevel.h"
#include "raster/ContinuousRoundedRect.h"

namespace vantorel {
namespace {

using namespace canvaslook;

// The layout, the tilt about the card's centre and the plate's outline on the canvas.
void placeCard(Frame& f, const QImage& image, const CaptureSettings& s, QSizeF size, double scale, QSize pixels) {
  f.pixels = pixels;
  f.scale = scale;
  f.settings = &s;
  f.layout = layoutScreenshotCanvas(size, QSizeF(image.size()) / image.devicePixelRatio(), s);
  const ScreenshotCanvasLayout& L = f.layout;
  const QPointF c = L.cardCentre;
  f.tilt = QTransform::fromTranslate(-c.x(), -c.y()) * QTransform().rotate(s.rotation) *
           QTransform::fromTranslate(c.x(), c.y());
  f.toDevice = QTransform::fromScale(scale, scale);
  f.plate = continuousRoundedRect(L.card, L.plateRadius);
  f.plateDevice = (f.tilt * f.toDevice).map(f.plate);
  f.plateDeviceBounds = f.plateDevice.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), pixels);
}

// The shadow is a blurred copy of the whole group's alpha: the opaque plate, whatever of the
// screenshot and the title bar reaches past its rounder corners, and the outer half of the
// translucent border, which casts a shadow as translucent as itself. The screenshot counts as
// opaque.
void prepareShadow(Frame& f, CanvasRenderCache::Shadow* cache, int threads) {
  const CaptureSettings& s = *f.settings;
  const ScreenshotCanvasLayout& L = f.layout;
  const ShadowKey key = shadowKey(L, s, f.scale, f.pixels);
  if (cache && cache->shape && cache->key == key) {
    f.shadow = cache->shape;
  } else {
    const double sigma = shadowSigma(s);
    std::vector<SoftShape::Caster> group{{f.plate, 1.0}, {continuousRoundedRect(L.screenshot, std::max(0.0, s.cornerRadius)), 1.0}};
    if (L.topBar) {
      QPainterPath dots;
      for (const QPointF c : titleBarDotCentres(*L.topBar)) dots.addEllipse(c, titleBarDotDiameter / 2, titleBarDotDiameter / 2);
      group.push_back({dots, 1.0});
      QPainterPath bar;
      bar.addRect(*L.topBar);
      group.push_back({bar, titleBarShade});
    }
    if (s.showBorder && !L.card.isEmpty()) {
      const double h = 0.5;  // half the line width
      QPainterPath outerHalf = continuousRoundedRect(L.card.adjusted(-h, -h, h, h), L.plateRadius + h);
      outerHalf.addPath(f.plate);
      outerHalf.setFillRule(Qt::OddEvenFill);
      group.push_back({outerHalf, borderOpacity});
    }
    for (SoftShape::Caster& c : group) c.shape.translate(0, shadowDrop * sigma);
    f.shadow = std::make_shared<const SoftShape>(
        SoftShape::make(group, f.tilt * f.toDevice, sigma, QRect(QPoint(0, 0), f.pixels), threads));
    if (cache) *cache = CanvasRenderCache::Shadow{key, f.shadow};
  }
  // The plate is convex and opaque, so the shadow beneath its inside need not be drawn.
  if (!f.plateDevice.isEmpty()) f.plateConvex = f.plateDevice.toFillPolygon();
}

// The screenshot's level, where it lands on the canvas, its clip and, upright, its sampler.
void prepareScreenshot(Frame& f, const QImage& image, CanvasRenderCache::Screenshot* cache, int threads) {
  const CaptureSettings& s = *f.settings;
  const ScreenshotCanvasLayout& L = f.layout;
  const QRect canvasPixels(QPoint(0, 0), f.pixels);
  const bool upright = !(f.tilt * f.toDevice).isRotating();
  f.screenshotVirtualPad = !cache && upright ? screenshotPad : 0;
  f.screenshot = screenshotLevel(image, L.screenshot.size() * f.scale, cache, f.screenshotVirtualPad == 0, threads);
  if (!f.screenshot.isNull()) {
    const int levelWidth = f.screenshot.width() + 2 * f.screenshotVirtualPad;
    const int levelHeight = f.screenshot.height() + 2 * f.screenshotVirtualPad;
    const double sx = L.screenshot.width() / (levelWidth - 2 * screenshotPad);
    const double sy = L.screenshot.height() / (levelHeight - 2 * screenshotPad);
    f.screenshotToDevice = QTransform(sx, 0, 0, sy, L.screenshot.left() - screenshotPad * sx,
                                      L.screenshot.top() - screenshotPad * sy) * f.tilt * f.toDevice;
    f.screenshotUpright = !f.screenshotToDevice.isRotating();
    if (!f.screenshotUpright && f.screenshotVirtualPad > 0) {
      // The turned loops read the border itself.
      f.screenshot = padded(f.screenshot, screenshotPad);
      f.screenshotVirtualPad = 0;
    }
    f.screenshotBilinear = cache != nullptr && !f.screenshotUpright;
  }
  f.screenshotOpaque = f.screenshot.format() == QImage::Format_RGB32 || (cache && cache->opaque);
  f.screenshotClip = continuousRoundedRect(L.screenshot, std::max(0.0, s.cornerRadius));
  if (!f.screenshotClip.isEmpty()) f.screenshotDevice = (f.tilt * f.toDevice).map(f.screenshotClip).toFillPolygon();
  if (!f.screenshot.isNull())
    f.screenshotDeviceBounds = f.screenshotDevice.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & canvasPixels;
  if (!f.screenshot.isNull() && f.screenshotUpright && !f.screenshotDeviceBounds.isEmpty()) {
    const int pad = f.screenshotVirtualPad;
    const QRectF levelDevice =
        f.screenshotToDevice.mapRect(QRectF(0, 0, f.screenshot.width() + 2 * pad, f.screenshot.height() + 2 * pad));
    f.screenshotSampler = RegionSampler(f.screenshot, levelDevice, f.screenshotDeviceBounds.left(),
                                        f.screenshotDeviceBounds.width(), pad);
  }
}

// The border's coverage, once for the whole frame: every band blends its own rows of it.
void prepareBorder(Frame& f, CanvasRenderCache::Border* cache, int threads) {
  const CaptureSettings& s = *f.settings;
  const ScreenshotCanvasLayout& L = f.layout;
  if (!s.showBorder || L.card.isEmpty()) return;
  const BorderKey key = borderKey(L, s, f.scale, f.pixels);
  if (cache && cache->coverage && cache->key == key) {
    f.border = cache->coverage;
    return;
  }
  // The ring between the outline moved half the line's width out and half in. Its exact area in
  // each pixel is the line's coverage there: even along a tilted edge, where two antialiased
  // edges painted one over the other would pulse.
  const double h = 0.5;
  QPainterPath ring = continuousRoundedRect(L.card.adjusted(-h, -h, h, h), L.plateRadius + h);
  ring.addPath(continuousRoundedRect(L.card.adjusted(h, h, -h, -h), std::max(0.0, L.plateRadius - h)).toReversed());
  f.border = std::make_shared<const ShapeCoverage>(
      ShapeCoverage::make((f.tilt * f.toDevice).map(ring), QRect(QPoint(0, 0), f.pixels), threads));
  if (cache) *cache = CanvasRenderCache::Border{key, f.border};
}

// Every filled outline's coverage on the canvas, rasterised once per frame whose geometry moved.
void prepareOutlines(Frame& f, CanvasRenderCache::Outlines* cache, int threads) {
  const ScreenshotCanvasLayout& L = f.layout;
  const OutlinesKey key = outlinesKey(L, *f.settings, f.scale, f.pixels);
  if (cache && cache->shapes && cache->key == key) {
    f.outlines = cache->shapes;
    return;
  }
  auto shapes = std::make_shared<FrameOutlines>();
  const QTransform turned = f.tilt * f.toDevice;
  std::vector<std::pair<ShapeCoverage*, QPainterPath>> jobs = {
      {&shapes->canvas, f.toDevice.map(continuousRoundedRect(L.canvas, canvasCornerRadius))},
      {&shapes->plate, f.plateDevice},
      {&shapes->screenshot, turned.map(f.screenshotClip)}};
  if (L.topBar) {
    QPainterPath bar;
    bar.addRect(*L.topBar);
    jobs.push_back({&shapes->bar, turned.map(bar)});
    const auto centres = titleBarDotCentres(*L.topBar);
    for (size_t i = 0; i < 3; ++i) {
      QPainterPath dot;
      dot.addEllipse(centres[i], titleBarDotDiameter / 2, titleBarDotDiameter / 2);
      jobs.push_back({&shapes->dots[i], turned.map(dot)});
    }
  }
  // One after the other, each shared out by rows: the plate and the screenshot are most of it.
  for (auto& [coverage, outline] : jobs) *coverage = ShapeCoverage::make(outline, QRect(QPoint(0, 0), f.pixels), threads);
  f.outlines = shapes;
  if (cache) *cache = CanvasRenderCache::Outlines{key, f.outlines};
}

}  // namespace

Frame prepareFrame(const QImage& image, const CaptureSettings& s, QSizeF size, double scale, QSize pixels,
                   const FrameCaches& caches, int threads) {
  Frame f;
  placeCard(f, image, s, size, scale, pixels);
  prepareShadow(f, caches.shadow, threads);
  prepareScreenshot(f, image, caches.screenshot, threads);
  prepareBorder(f, caches.border, threads);
  prepareOutlines(f, caches.outlines, threads);
  fillBackdrops(f, size, threads, caches.backdrops);
  return f;
}

}  // namespace vantorel
