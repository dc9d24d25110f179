#include "composition/ScreenshotCanvas.h"

// Sections: cached layers · frame preparation · band painting · render.

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/AreaScale.h"
#include "raster/BilinearSpans.h"
#include "raster/BoxSpans.h"
#include "model/Color.h"
#include "raster/ContinuousRoundedRect.h"
#include "raster/ShapeCoverage.h"
#include "raster/Blur.h"
#include "raster/InteriorBands.h"
#include "raster/PixelRows.h"
#include "raster/ScaleUp.h"
#include "raster/SoftShapes.h"
#include "system/Workers.h"

namespace vantorel {
namespace {

constexpr double canvasCornerRadius = 28;

constexpr double bloomABlur = 90;
constexpr double bloomBBlur = 120;
constexpr double bloomAOpacity = 0.24;  // white
constexpr double bloomBOpacity = 0.12;  // black

constexpr double shadowOpacity = 0.24;
constexpr double shadowDrop = 0.45;  // of the shadow radius, downwards before the tilt
constexpr double borderOpacity = 0.42;
constexpr double titleBarShade = 0.08;

// Thin material: what lies behind the plate, blurred, a little more saturated and washed with
// white, so the card reads as frosted glass lit by the background.
constexpr double materialBlur = 30;  // points
constexpr double materialWhite = 0.36;
constexpr double materialSaturation = 1.25;

// The background and its blooms have no detail finer than many pixels (linear ramps, a radial
// ramp and Gaussian discs), so they are painted on a grid of this many device pixels and scaled up
// bilinearly; the error stays well below one level of 8-bit colour.
constexpr int backdropReduction = 4;

// Device rows per band of the painted canvas: short enough for four threads to share an export
// evenly, tall enough that what every band repeats (painter set-up, path rasterization) stays small.
constexpr int bandRows = 96;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cached layers

// One look of the backdrop. Everything here is at reduced resolution: each band scales up only
// the pixels that show, so a change of preset costs a reduced repaint, and a return to a recent
// preset costs nothing.
struct BackdropLayer {
  QSizeF size;
  double scale = 0;
  CanvasBackground background;
  bool blooms = false;
  QImage low;         // background and blooms
  QImage frostedLow;  // the plate's material
  // Both interpolated across the canvas's device columns once: a frame only blends rows.
  std::shared_ptr<const UpscaleAcross> backdrop, frosted;

  bool matches(QSizeF s, double sc, const CaptureSettings& settings) const {
    return size == s && scale == sc && background == settings.background && blooms == settings.glassHighlight;
  }
};

// The antialiased outlines a frame fills, in canvas device pixels, tilted where they turn.
struct FrameOutlines {
  ShapeCoverage canvas;  // the rounded clip of the whole picture
  ShapeCoverage plate;
  ShapeCoverage screenshot;  // its rounded clip
  ShapeCoverage bar;
  std::array<ShapeCoverage, 3> dots;
};

struct CanvasRenderCache::Backdrops {
  bool plain = false;  // reduced images at 8 bits, scaled up without dithering
  static constexpr size_t capacity = 8;  // every preset, with a bloom switch or a resize to spare
  static constexpr size_t wideKept = 2;  // the look in use and the one before it
  std::vector<BackdropLayer> layers;     // most recently used first
};

struct CanvasRenderCache::Frames {
  std::array<QImage, 2> buffers;  // one can be on screen while the other is painted
};

// Rebuilt only when the plate moves on the canvas: preset, bloom, shadow and screenshot changes
// keep it.
struct CanvasRenderCache::Border {
  QRectF card;
  double plateRadius = -1;
  QPointF centre;
  double rotation = 0;
  double scale = 0;
  QSize pixels;
  std::shared_ptr<const ShapeCoverage> coverage;

  bool matches(const ScreenshotCanvasLayout& L, double r, double sc, QSize px) const {
    return coverage && card == L.card && plateRadius == L.plateRadius && centre == L.cardCentre && rotation == r &&
           scale == sc && pixels == px;
  }
};

// Rebuilt only when the card's shapes, the blur or the card's place change: preset, bloom and
// screenshot changes keep it.
struct CanvasRenderCache::Shadow {
  QRectF card, screenshot;
  double plateRadius = -1, cornerRadius = 0;
  std::optional<QRectF> topBar;
  bool border = false;
  double sigma = -1;
  QPointF centre;
  double rotation = 0;
  double scale = 0;
  QSize pixels;
  std::shared_ptr<const SoftShape> shape;

  bool matches(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double sg, double sc, QSize px) const {
    return shape && card == L.card && screenshot == L.screenshot && plateRadius == L.plateRadius &&
           cornerRadius == s.cornerRadius && topBar == L.topBar && border == s.showBorder && sigma == sg &&
           centre == L.cardCentre && rotation == s.rotation && scale == sc && pixels == px;
  }
};

// Every filled outline's coverage on the canvas, rasterised once per frame whose geometry moved:
// preset, bloom, shadow, border and image changes keep them.
struct CanvasRenderCache::Outlines {
  QRectF canvas, card, screenshot;
  std::optional<QRectF> topBar;
  double plateRadius = -1, cornerRadius = 0;
  QPointF centre;
  double rotation = 0;
  double scale = 0;
  QSize pixels;
  std::shared_ptr<const FrameOutlines> shapes;

  bool matches(const ScreenshotCanvasLayout& L, const CaptureSettings& s, double sc, QSize px) const {
    return shapes && canvas == L.canvas && card == L.card && screenshot == L.screenshot && topBar == L.topBar &&
           plateRadius == L.plateRadius && cornerRadius == s.cornerRadius && centre == L.cardCentre &&
           rotation == s.rotation && scale == sc && pixels == px;
  }
};

struct CanvasRenderCache::Screenshot {
  qint64 sourceKey = 0;
  QImage source;               // premultiplied copy of the screenshot
  bool opaque = false;         // every pixel of source has full alpha
  QImage sourcePixels;         // what source reads when it is an opaque view of an alpha-format screenshot
  std::vector<QImage> halves;  // successive halvings, for large downscales
  std::vector<QImage> padded;  // the source ([0]) and its halvings, with a border of repeated pixels
  // The preview's levels also step by √2 between halvings (each one area-averaged from the
  // halving above it, already padded), so a turned frame is never drawn reduced by more than
  // √2 and the span loop takes all of its interior.
  bool rootTwoSteps = false;
  std::vector<QImage> between;
};

CanvasRenderCache::CanvasRenderCache(Use use)
    : use_(use), backdrops_(new Backdrops), screenshot_(new Screenshot), frames_(new Frames), border_(new Border),
      shadow_(new Shadow), outlines_(new Outlines) {
  backdrops_->plain = use == Use::preview;
  screenshot_->rootTwoSteps = use == Use::preview;
}
CanvasRenderCache::~CanvasRenderCache() {
  delete backdrops_;
  delete screenshot_;
  delete frames_;
  delete border_;
  delete shadow_;
  delete outlines_;
}
void CanvasRenderCache::clear() {
  *backdrops_ = Backdrops{};
  backdrops_->plain = use_ == Use::preview;
  *screenshot_ = Screenshot{};
  screenshot_->rootTwoSteps = use_ == Use::preview;
  *frames_ = Frames{};
  *border_ = Border{};
  *shadow_ = Shadow{};
  *outlines_ = Outlines{};
}

namespace {

QImage premultiplied(const QImage& image) {
  if (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32) return image;
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

bool isOpaque(const QImage& image, int threads) {
  if (image.format() == QImage::Format_RGB32) return true;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) return false;
  std::atomic<bool> opaque{true};
  forEachBand(image.height(), 64, threads, [&](int y0, int y1) {
    for (int y = y0; y < y1 && opaque.load(std::memory_order_relaxed); ++y) {
      const quint32* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
      quint32 all = 0xff000000u;
      for (int x = 0; x < image.width(); ++x) all &= row[x];
      if (all < 0xff000000u) opaque.store(false, std::memory_order_relaxed);
    }
  });
  return opaque.load();
}

// Border of repeated pixels around the drawn screenshot level, so that the filter's taps behind
// the clip's antialiased edge find the screenshot's own edge pixels without a bounds test, and the
// vector loop may read a few pixels past its last tap.
constexpr int screenshotPad = 6;

// The level the screenshot is sampled from, inside a border of screenshotPad: the source, or for
// a large reduction its nearest exact halving (each a 2 × 2 average) that stays at least as
// large as the displayed frame (target, device pixels). Sampling is always one pass from there,
// straight into the frame at its fractional position: scaling to whole pixels first and then
// shifting would blend every column with its neighbour.
// Drawn once and upright, the level's border is left virtual (bordered == false): the upright
// sampler reads it without a copy of the whole level.
QImage screenshotLevel(const QImage& image, QSizeF target, CanvasRenderCache::Screenshot* cache, bool bordered,
                       int threads) {
  if (!(target.width() > 0) || !(target.height() > 0) || image.isNull()) return {};
  CanvasRenderCache::Screenshot local;
  CanvasRenderCache::Screenshot& c = cache ? *cache : local;
  if (!cache || c.sourceKey != image.cacheKey() || c.source.isNull()) {
    const bool rootTwo = c.rootTwoSteps;
    c = CanvasRenderCache::Screenshot{};
    c.rootTwoSteps = rootTwo;
    c.sourceKey = image.cacheKey();
    c.source = premultiplied(image);
    c.opaque = cache && isOpaque(c.source, threads);  // the export does not pay for the scan
    if (c.opaque && c.source.format() == QImage::Format_ARGB32_Premultiplied) {
      // Decoded and pasted screenshots nearly always come with an alpha channel that is opaque
      // all over. Seen as opaque, every level is too, and an upright frame is copied through
      // the clip rather than blended (a third of a frame at ratio 2); the pixels are the same.
      c.sourcePixels = c.source;
      c.source = QImage(c.sourcePixels.constBits(), c.sourcePixels.width(), c.sourcePixels.height(),
                        c.sourcePixels.bytesPerLine(), QImage::Format_RGB32);
    }
  }
  const QImage* level = &c.source;
  size_t depth = 0;
  while (level->width() >= 2 * target.width() && level->height() >= 2 * target.height()) {
    if (depth == c.halves.size()) c.halves.push_back(halvedImage(*level));
    if (c.halves[depth].isNull()) break;
    level = &c.halves[depth++];
  }
  if (c.rootTwoSteps) {
    const QSize smaller(int(level->width() / std::sqrt(2.0)), int(level->height() / std::sqrt(2.0)));
    if (smaller.width() >= target.width() && smaller.height() >= target.height() && !smaller.isEmpty()) {
      if (c.between.size() <= depth) c.between.resize(depth + 1);
      if (c.between[depth].isNull()) c.between[depth] = areaScaled(*level, smaller, screenshotPad, threads);
      if (!c.between[depth].isNull()) return c.between[depth];
    }
  }
  if (!bordered) return *level;
  if (c.padded.size() <= depth) c.padded.resize(depth + 1);
  if (c.padded[depth].isNull()) c.padded[depth] = padded(*level, screenshotPad);
  return c.padded[depth];
}

// Background and blooms on the reduced grid, at 16 bits a channel so that the scale-up can dither
// them to 8; the grid's last row and column reach past the canvas edge, so the background is
// painted that far too (its ramp only shifts by under a grid cell at the far corner) and scaling
// up never blends with emptiness.
QImage reducedBackdrop(QSize pixels, double scale, const ScreenshotCanvasLayout& layout, const CaptureSettings& s,
                       int threads) {
  const int f = backdropReduction;
  QImage low((pixels.width() + f - 1) / f, (pixels.height() + f - 1) / f, QImage::Format_RGBA64_Premultiplied);
  low.fill(Qt::transparent);
  QPainter p(&low);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale / f, scale / f);
  s.background.paint(p, QRectF(0, 0, low.width() * f / scale, low.height() * f / scale));
  const QTransform toLow = p.deviceTransform();
  p.end();
  if (s.glassHighlight) {
    const double r = layout.bloomDiameter / 2;
    QPainterPath a, b;
    a.addEllipse(layout.bloomACentre, r, r);
    b.addEllipse(layout.bloomBCentre, r, r);
    const SoftShape blooms[2] = {SoftShape::make({{a, 1.0}}, toLow, bloomABlur, low.rect(), threads),
                                 SoftShape::make({{b, 1.0}}, toLow, bloomBBlur, low.rect(), threads)};
    const QColor colours[2] = {Color::white().withOpacity(bloomAOpacity).toQColor(),
                               Color::black().withOpacity(bloomBOpacity).toQColor()};
    // Each pixel takes both blooms in turn, whichever hand blends its rows.
    uchar* bits = low.bits();
    forEachBand(low.height(), 16, threads, [&](int y0, int y1) {
      QImage band(bits + qsizetype(y0) * low.bytesPerLine(), low.width(), y1 - y0, low.bytesPerLine(), low.format());
      for (int i = 0; i < 2; ++i) blooms[i].blend(band, {0, y0}, colours[i]);
    });
  }
  return low;
}

QImage frostedMaterial(const QImage& reducedBackdrop, double scale, int threads) {
  QImage frosted = gaussianBlurred(reducedBackdrop, materialBlur * scale / backdropReduction, BlurEdges::extend, threads);
  if (frosted.format() != QImage::Format_RGBA64_Premultiplied) return frosted;
  frosted.bits();  // detach once, before the bands share it
  forEachBand(frosted.height(), 16, threads, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      saturateAndWashRow(reinterpret_cast<quint16*>(frosted.scanLine(y)), frosted.width(), float(materialSaturation),
                         float(materialWhite));
  });
  return frosted;
}

// ---------------------------------------------------------------------------------------------
// Frame preparation: everything the bands share, computed once per render.

struct Frame {
  QSize pixels;
  double scale = 1;
  ScreenshotCanvasLayout layout;
  const CaptureSettings* settings = nullptr;
  QTransform tilt;      // logical, about the card centre
  QTransform toDevice;  // logical to canvas device pixels, without the tilt
  // Scale-ups of the reduced backdrop and of the plate's material (opaque, as the backdrop is).
  std::shared_ptr<const UpscaleAcross> backdrop, frosted;
  std::shared_ptr<const SoftShape> shadow;
  QPolygonF plateConvex;  // the plate in canvas device pixels (convex): it hides the backdrop and shadow
  QPainterPath plate;   // logical, untilted
  QPainterPath plateDevice;
  QRect plateDeviceBounds;
  QImage screenshot;             // the level, inside its border of repeated pixels
  int screenshotVirtualPad = 0;  // or the width of that border when it is only read as if there
  QTransform screenshotToDevice;  // its pixels (border included) to canvas device pixels
  bool screenshotUpright = true;  // no tilt: resampled row by row, separably
  RegionSampler screenshotSampler;  // upright, over the columns of screenshotDeviceBounds
  // Turned frames that follow a slider sample the level bilinearly: the box costs five times as
  // much per pixel, and within 2× of its size the bilinear filter still sees every level pixel.
  bool screenshotBilinear = false;
  bool screenshotOpaque = false;  // it hides whatever lies under its clip's interior
  QPainterPath screenshotClip;
  QPolygonF screenshotDevice;  // the clip in canvas device pixels (convex)
  QRect screenshotDeviceBounds;  // canvas device pixels the clip can touch
  std::shared_ptr<const ShapeCoverage> border;  // the 1-point line centred on the plate's outline, in canvas device pixels
  std::shared_ptr<const FrameOutlines> outlines;
  std::optional<QRgb> backdropColour;  // what the rounded clip's corners are laid over, if anything
};

BackdropLayer makeBackdropLayer(const Frame& f, QSizeF size, int threads, bool plain, bool kept) {
  const CaptureSettings& s = *f.settings;
  BackdropLayer layer{size, f.scale, s.background, s.glassHighlight, reducedBackdrop(f.pixels, f.scale, f.layout, s, threads), {}, {}, {}};
  layer.frostedLow = frostedMaterial(layer.low, f.scale, threads);
  if (plain) {
    // Painted and blurred deep all the same (a sixteenth of the pixels, once per look); only the
    // per-frame scale-up, which touches every device pixel, drops to 8 bits.
    layer.low = layer.low.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    layer.frostedLow = layer.frostedLow.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  const int w = f.pixels.width();
  layer.backdrop = std::make_shared<const UpscaleAcross>(layer.low, backdropReduction, 0, w, threads);
  // Kept for later frames, the material spans the canvas, since the plate moves; used once, only
  // the plate's columns show it.
  const int m0 = kept ? 0 : std::max(0, f.plateDeviceBounds.left());
  const int m1 = kept ? w : std::min(w, f.plateDeviceBounds.right() + 1);
  if (m1 > m0) layer.frosted = std::make_shared<const UpscaleAcross>(layer.frostedLow, backdropReduction, m0, m1, threads);
  else layer.frosted = std::make_shared<const UpscaleAcross>();
  return layer;
}

void fillBackdrops(Frame& f, QSizeF size, int threads, CanvasRenderCache::Backdrops* cache) {
  const CaptureSettings& s = *f.settings;
  BackdropLayer fresh;
  const BackdropLayer* layer = &fresh;
  if (cache) {
    auto& layers = cache->layers;
    auto found = std::find_if(layers.begin(), layers.end(), [&](const BackdropLayer& l) { return l.matches(size, f.scale, s); });
    if (found == layers.end()) {
      if (layers.size() >= CanvasRenderCache::Backdrops::capacity) layers.pop_back();
      layers.insert(layers.begin(), makeBackdropLayer(f, size, threads, cache->plain, true));
    } else if (found != layers.begin()) {
      std::rotate(layers.begin(), found, found + 1);
    }
    // The most recent looks keep their wide rows (several megabytes each at ratio 2), so flipping
    // between them costs nothing; older ones keep only their reduced images.
    for (size_t i = CanvasRenderCache::Backdrops::wideKept; i < layers.size(); ++i) {
      layers[i].backdrop.reset();
      layers[i].frosted.reset();
    }
    BackdropLayer& front = layers.front();
    if (!front.backdrop) {
      front.backdrop = std::make_shared<const UpscaleAcross>(front.low, backdropReduction, 0, f.pixels.width(), threads);
      front.frosted = std::make_shared<const UpscaleAcross>(front.frostedLow, backdropReduction, 0, f.pixels.width(), threads);
    }
    layer = &front;
  } else {
    fresh = makeBackdropLayer(f, size, threads, false, false);
  }
  f.backdrop = layer->backdrop;
  f.frosted = layer->frosted;
}

Frame prepareFrame(const QImage& image, const CaptureSettings& s, QSizeF size, double scale, QSize pixels,
                   CanvasRenderCache::Screenshot* shotCache, CanvasRenderCache::Border* borderCache,
                   CanvasRenderCache::Shadow* shadowCache, CanvasRenderCache::Outlines* outlinesCache, int threads) {
  Frame f;
  f.pixels = pixels;
  f.scale = scale;
  f.settings = &s;
  f.layout = layoutScreenshotCanvas(size, QSizeF(image.size()) / image.devicePixelRatio(), s);
  const ScreenshotCanvasLayout& L = f.layout;
  const QPointF c = L.cardCentre;
  f.tilt = QTransform::fromTranslate(-c.x(), -c.y()) * QTransform().rotate(s.rotation) *
           QTransform::fromTranslate(c.x(), c.y());
  f.toDevice = QTransform::fromScale(scale, scale);
  const QRect canvasPixels(QPoint(0, 0), pixels);

  f.plate = continuousRoundedRect(L.card, L.plateRadius);
  f.plateDevice = (f.tilt * f.toDevice).map(f.plate);
  f.plateDeviceBounds = f.plateDevice.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & canvasPixels;

  // The shadow is a blurred copy of the whole group's alpha: the opaque plate, whatever of the
  // screenshot and the title bar reaches past its rounder corners, and the outer half of the
  // translucent border, which casts a shadow as translucent as itself. The screenshot counts as
  // opaque.
  const double sigma = std::max(0.0, s.shadowRadius);
  if (shadowCache && shadowCache->matches(L, s, sigma, scale, pixels)) {
    f.shadow = shadowCache->shape;
  } else {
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
    f.shadow = std::make_shared<const SoftShape>(SoftShape::make(group, f.tilt * f.toDevice, sigma, canvasPixels, threads));
    if (shadowCache)
      *shadowCache = CanvasRenderCache::Shadow{L.card, L.screenshot, L.plateRadius, s.cornerRadius, L.topBar, s.showBorder,
                                               sigma, L.cardCentre, s.rotation, scale, pixels, f.shadow};
  }
  // The plate is convex and opaque, so the shadow beneath its inside need not be drawn.
  if (!f.plateDevice.isEmpty()) f.plateConvex = f.plateDevice.toFillPolygon();

  const bool upright = !(f.tilt * f.toDevice).isRotating();
  f.screenshotVirtualPad = !shotCache && upright ? screenshotPad : 0;
  f.screenshot = screenshotLevel(image, L.screenshot.size() * scale, shotCache, f.screenshotVirtualPad == 0, threads);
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
    f.screenshotBilinear = shotCache != nullptr && !f.screenshotUpright;
  }
  f.screenshotOpaque = f.screenshot.format() == QImage::Format_RGB32 || (shotCache && shotCache->opaque);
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
  // The border's coverage, once for the whole frame: every band blends its own rows of it.
  if (s.showBorder && !L.card.isEmpty()) {
    if (borderCache && borderCache->matches(L, s.rotation, scale, pixels)) {
      f.border = borderCache->coverage;
    } else {
      // The ring between the outline moved half the line's width out and half in. Its exact area
      // in each pixel is the line's coverage there: even along a tilted edge, where two
      // antialiased edges painted one over the other would pulse.
      const double h = 0.5;
      QPainterPath ring = continuousRoundedRect(L.card.adjusted(-h, -h, h, h), L.plateRadius + h);
      ring.addPath(continuousRoundedRect(L.card.adjusted(h, h, -h, -h), std::max(0.0, L.plateRadius - h)).toReversed());
      f.border = std::make_shared<const ShapeCoverage>(ShapeCoverage::make((f.tilt * f.toDevice).map(ring), canvasPixels, threads));
      if (borderCache)
        *borderCache = CanvasRenderCache::Border{L.card, L.plateRadius, L.cardCentre, s.rotation, scale, pixels, f.border};
    }
  }

  if (outlinesCache && outlinesCache->matches(L, s, scale, pixels)) {
    f.outlines = outlinesCache->shapes;
  } else {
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
    for (auto& [coverage, outline] : jobs) *coverage = ShapeCoverage::make(outline, canvasPixels, threads);
    f.outlines = shapes;
    if (outlinesCache)
      *outlinesCache = CanvasRenderCache::Outlines{L.canvas, L.card, L.screenshot, L.topBar, L.plateRadius, s.cornerRadius,
                                                   L.cardCentre, s.rotation, scale, pixels, f.outlines};
  }
  return f;
}

// The interior span of bands at device row y, or an empty one; k walks the bands downwards.
std::pair<int, int> spanAt(const std::vector<InteriorBand>& bands, size_t& k, int y) {
  while (k < bands.size() && bands[k].top + bands[k].rows <= y) ++k;
  if (k < bands.size() && bands[k].top <= y) return {bands[k].x0, bands[k].x1};
  return {0, 0};
}

// A band's worth of pixels for what is blended through an outline's partial coverage. Kept per
// thread: the persistent workers reuse theirs frame after frame.
QImage& bandScratch(QSize size) {
  thread_local QImage scratch;
  if (scratch.width() < size.width() || scratch.height() < size.height())
    scratch = QImage(size.expandedTo(scratch.size()), QImage::Format_ARGB32_Premultiplied);
  return scratch;
}

// The screenshot's device rows [y0, y1) through its clip's coverage. Fully covered runs are
// sampled straight into the band; the antialiased rim is sampled into scratch and blended by
// coverage.
void paintScreenshot(const Frame& f, QImage& band, int y0, int y1) {
  const ShapeCoverage& clip = f.outlines->screenshot;
  const QRect shotRows = f.screenshotDeviceBounds & QRect(0, y0, band.width(), y1 - y0);
  if (f.screenshot.isNull() || shotRows.isEmpty() || clip.isEmpty()) return;
  const int left = shotRows.left(), right = shotRows.right() + 1;
  auto rowOf = [&](QImage& image, int top, int y) { return reinterpret_cast<quint32*>(image.scanLine(y - top)); };
  if (f.screenshotUpright && f.screenshot.format() == QImage::Format_RGB32 && f.screenshotSampler.width() == right - left) {
    // Opaque: sampled straight into the band's rows. What the clip leaves partly or wholly
    // uncovered there (its antialiased rim, the corners of its bounds) is kept aside first, and
    // the sample is put over it by coverage afterwards.
    struct Kept {
      int y, x0, x1;
      size_t at;  // in under
      ShapeCoverage::Run run;  // constant 0 without cover: outside the clip
    };
    thread_local std::vector<Kept> kept;
    thread_local std::vector<quint32> under;
    kept.clear();
    under.clear();
    for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
      const quint32* out = rowOf(band, y0, y);
      int done = left;
      auto keep = [&](int x0, int x1, const ShapeCoverage::Run& run) {
        kept.push_back({y, x0, x1, under.size(), run});
        under.insert(under.end(), out + x0, out + x1);
      };
      clip.forEachRun(y, left, right, [&](const ShapeCoverage::Run& run) {
        if (run.x0 > done) keep(done, run.x0, ShapeCoverage::Run{done, run.x0, 0, nullptr});
        if (run.cover || run.constant != 255) keep(run.x0, run.x1, run);
        done = run.x1;
      });
      if (done < right) keep(done, right, ShapeCoverage::Run{done, right, 0, nullptr});
    }
    f.screenshotSampler.rowsInto(shotRows.top(), shotRows.height(),
                                 band.scanLine(shotRows.top() - y0) + qsizetype(left) * 4, band.bytesPerLine());
    // An RGB32 level's unused byte may hold anything; the screenshot is opaque all the same.
    for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
      quint32* out = rowOf(band, y0, y);
      for (int x = left; x < right; ++x) out[x] |= 0xff000000u;
    }
    for (const Kept& k : kept) {
      quint32* out = rowOf(band, y0, k.y);
      const quint32* was = under.data() + k.at - k.x0;
      if (!k.run.cover && k.run.constant == 0) {
        std::copy(was + k.x0, was + k.x1, out + k.x0);
        continue;
      }
      for (int x = k.x0; x < k.x1; ++x) out[x] = coverageOver(out[x], was[x], quint32(k.run.at(x)));
    }
    return;
  }
  if (f.screenshotUpright) {
    // Filtered once from the level into device pixels, then laid down through the coverage.
    const QImage sampled = f.screenshotSampler.rows(shotRows.top(), shotRows.height());
    if (sampled.isNull()) return;
    const bool opaque = sampled.format() == QImage::Format_RGB32;
    for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
      const quint32* src = reinterpret_cast<const quint32*>(sampled.constScanLine(y - shotRows.top())) - left;
      quint32* out = rowOf(band, y0, y);
      clip.forEachRun(y, left, right, [&](const ShapeCoverage::Run& run) {
        const bool full = !run.cover && run.constant == 255;
        for (int x = run.x0; x < run.x1; ++x) {
          const quint32 px = opaque ? src[x] | 0xff000000u : src[x];
          out[x] = full && opaque ? px : coverageOver(px, out[x], quint32(run.at(x)));
        }
      });
    }
    return;
  }
  // Kept per thread, as the scratch is: a frame allocates nothing here once the workers are warm.
  thread_local std::vector<InteriorBand> full, rim;
  full.clear();
  rim.clear();
  for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
    clip.forEachRun(y, left, right, [&](const ShapeCoverage::Run& run) {
      (!run.cover && run.constant == 255 ? full : rim).push_back({y, 1, run.x0, run.x1});
    });
  }
  auto draw = [&](QImage& target, QPoint origin, const std::vector<InteriorBand>& spans) {
    if (f.screenshotBilinear) drawBilinearSpans(target, origin, f.screenshot, f.screenshotToDevice, spans);
    else drawBoxFilteredSpans(target, origin, f.screenshot, f.screenshotToDevice, spans);
  };
  draw(band, QPoint(0, y0), full);
  if (rim.empty()) return;
  QImage& scratch = bandScratch(QSize(band.width(), y1 - y0));
  for (const InteriorBand& r : rim) std::fill_n(rowOf(scratch, y0, r.top) + r.x0, r.x1 - r.x0, 0u);
  draw(scratch, QPoint(0, y0), rim);
  for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
    const quint32* src = rowOf(scratch, y0, y);
    quint32* out = rowOf(band, y0, y);
    clip.forEachRun(y, left, right, [&](const ShapeCoverage::Run& run) {
      if (!run.cover && run.constant == 255) return;
      for (int x = run.x0; x < run.x1; ++x) out[x] = coverageOver(src[x], out[x], quint32(run.at(x)));
    });
  }
}

// Paints device rows [y0, y1) of out: the whole scene, clipped by the band's own bounds.
void paintBand(const Frame& f, QImage& out, int y0, int y1) {
  const int w = out.width();
  QImage band(out.bits() + qsizetype(y0) * out.bytesPerLine(), w, y1 - y0, out.bytesPerLine(),
              QImage::Format_ARGB32_Premultiplied);
  const ScreenshotCanvasLayout& L = f.layout;
  const FrameOutlines& shapes = *f.outlines;
  const QRect rows(0, y0, w, y1 - y0);
  const QPoint origin(0, y0);
  auto rowOf = [&](int y) { return reinterpret_cast<quint32*>(band.scanLine(y - y0)); };

  // What the opaque plate and screenshot hide is never painted: no backdrop inside the plate's
  // interior, no material inside the screenshot's.
  const auto plateInner = interiorBands(rows, f.plateConvex);
  const auto shotInner = f.screenshotOpaque && !f.screenshot.isNull() && !L.screenshot.isEmpty()
                             ? interiorBands(rows, f.screenshotDevice)
                             : std::vector<InteriorBand>{};
  {
    const UpscaleAcross& backdrop = *f.backdrop;
    size_t k = 0;
    for (int y = y0; y < y1; ++y) {
      const auto [p0, p1] = spanAt(plateInner, k, y);
      quint32* row = rowOf(y);
      if (p1 > p0) {
        backdrop.row(y, 0, p0, row);
        backdrop.row(y, p1, w, row + p1);
      } else {
        backdrop.row(y, 0, w, row);
      }
    }
  }

  // The shadow goes straight into the band's pixels, dithered.
  f.shadow->blend(band, origin, Color::black().withOpacity(shadowOpacity).toQColor(), f.plateConvex);

  // The plate shows the material in canvas space: what lies behind it does not turn with it.
  // Covered pixels take it as it is (but for what the opaque screenshot hides), the rim blends it
  // by coverage over the backdrop and shadow.
  const QRect plateRows = f.plateDeviceBounds & rows;
  if (!plateRows.isEmpty()) {
    const UpscaleAcross& material = *f.frosted;
    QImage& scratch = bandScratch(QSize(w, y1 - y0));
    size_t ks = 0;
    for (int y = plateRows.top(); y <= plateRows.bottom(); ++y) {
      const std::pair<int, int> shotSpan = spanAt(shotInner, ks, y);
      const int s0 = shotSpan.first, s1 = shotSpan.second;  // a lambda below takes them
      quint32* row = rowOf(y);
      quint32* mat = reinterpret_cast<quint32*>(scratch.scanLine(y - y0));
      shapes.plate.forEachRun(y, plateRows.left(), plateRows.right() + 1, [&](const ShapeCoverage::Run& run) {
        if (!run.cover && run.constant == 255) {
          const int a = std::clamp(s0, run.x0, run.x1), b = std::clamp(s1, run.x0, run.x1);
          if (s1 > s0 && b > a) {
            material.row(y, run.x0, a, row + run.x0);
            material.row(y, b, run.x1, row + b);
          } else {
            material.row(y, run.x0, run.x1, row + run.x0);
          }
          return;
        }
        material.row(y, run.x0, run.x1, mat + run.x0);
        for (int x = run.x0; x < run.x1; ++x) row[x] = coverageOver(mat[x], row[x], quint32(run.at(x)));
      });
    }
  }

  if (L.topBar) {
    shapes.bar.blend(band, origin, qPremultiply(Color::black().withOpacity(titleBarShade).toQColor().rgba()));
    const Color colours[3] = {Color::systemRed(), Color::systemYellow(), Color::systemGreen()};
    for (size_t i = 0; i < 3; ++i) shapes.dots[i].blend(band, origin, qPremultiply(colours[i].toQColor().rgba()));
  }
  paintScreenshot(f, band, y0, y1);
  if (f.border && !f.border->isEmpty())
    f.border->blend(band, origin, qPremultiply(Color::white().withOpacity(borderOpacity).toQColor().rgba()));
  // Put over the window's colour here, while the band is still in cache, rather than in another
  // pass over the whole picture.
  if (f.backdropColour) shapes.canvas.clipOver(band, origin, *f.backdropColour);
  else shapes.canvas.clip(band, origin);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Render

ScreenshotCanvas::ScreenshotCanvas(QImage image, CaptureSettings settings)
    : image_(std::move(image)), settings_(std::move(settings)) {}

QImage ScreenshotCanvas::render(QSizeF size, double scale, int threads) const {
  return render(size, scale, threads, nullptr);
}

QSize ScreenshotCanvas::framePixels(QSizeF size, double scale) {
  if (!(scale > 0) || !std::isfinite(scale) || !(size.width() > 0) || !(size.height() > 0)) return {};
  const QSize pixels(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
  if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > maxCanvasPixels) return {};
  return pixels;
}

QImage ScreenshotCanvas::render(QSizeF size, double scale, int threads, CanvasRenderCache* cache) const {
  const QSize pixels = framePixels(size, scale);
  if (pixels.isEmpty()) return {};
  // Every pixel of a frame is painted afresh, so a buffer the caller no longer holds is painted
  // again as it is: no new canvas-sized allocation whose first touch faults in every page.
  QImage fresh;
  QImage* target = &fresh;
  if (cache) {
    auto& buffers = cache->frames_->buffers;
    target = nullptr;
    for (QImage& buffer : buffers)
      if (buffer.size() == pixels && buffer.isDetached()) target = &buffer;
    if (!target) {
      // A buffer still on screen is replaced last: its holder keeps its own copy meanwhile.
      target = buffers[0].isNull() || buffers[0].isDetached() ? &buffers[0] : &buffers[1];
      *target = QImage();
    }
  }
  if (target->isNull()) {
    *target = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (target->isNull()) return {};
  }
  QImage& out = *target;
  paint(out, size, scale, threads, cache, std::nullopt);
  out.setDevicePixelRatio(scale);
  return out;  // shares the buffer; the cache paints it again only once the caller drops it
}

bool ScreenshotCanvas::renderInto(QImage& out, QSizeF size, double scale, int threads, CanvasRenderCache* cache,
                                  std::optional<QRgb> backdrop) const {
  const QSize pixels = framePixels(size, scale);
  if (pixels.isEmpty() || out.size() != pixels || out.format() != QImage::Format_ARGB32_Premultiplied) return false;
  if (backdrop && qAlpha(*backdrop) != 255) return false;
  paint(out, size, scale, threads, cache, backdrop);
  return true;
}

void ScreenshotCanvas::paint(QImage& out, QSizeF size, double scale, int threads, CanvasRenderCache* cache,
                             std::optional<QRgb> backdrop) const {
  const QSize pixels = out.size();
  Frame f = prepareFrame(image_, settings_, size, scale, pixels, cache ? cache->screenshot_ : nullptr,
                         cache ? cache->border_ : nullptr, cache ? cache->shadow_ : nullptr,
                         cache ? cache->outlines_ : nullptr, std::clamp(threads, 1, 64));
  fillBackdrops(f, size, std::clamp(threads, 1, 64), cache ? cache->backdrops_ : nullptr);

  // The bands are the same whatever the thread count: antialiased edges and scaled draws round a
  // little differently where a band starts, so the picture may depend on where bands lie, never
  // on how many threads paint them.
  out.bits();  // detach once, before the bands share the buffer
  f.backdropColour = backdrop;
  forEachBand(pixels.height(), bandRows, std::clamp(threads, 1, 64), [&](int y0, int y1) { paintBand(f, out, y0, y1); });
}

}  // namespace vantorel
