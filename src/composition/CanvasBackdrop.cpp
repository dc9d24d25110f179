#include "composition/CanvasBackdrop.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "composition/BackgroundPainting.h"
#include "composition/CanvasFrame.h"
#include "composition/CanvasLook.h"
#include "model/Color.h"
#include "raster/Blur.h"
#include "raster/PixelRows.h"
#include "system/Workers.h"

namespace vantorel {
namespace {

using namespace canvaslook;

// The background and its blooms have no detail finer than many pixels (linear ramps, a radial
// ramp and Gaussian discs), so they are painted on a grid of this many device pixels and scaled up
// bilinearly; the error stays well below one level of 8-bit colour.
constexpr int backdropReduction = 4;

// The blooms over the reduced background: two soft discs, one lighter, one darker. toLow takes
// canvas points to the reduced grid.
void blendBlooms(QImage& low, const QTransform& toLow, const ScreenshotCanvasLayout& layout, int threads) {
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
  paintCanvasBackground(p, s.background, QRectF(0, 0, low.width() * f / scale, low.height() * f / scale));
  const QTransform toLow = p.deviceTransform();
  p.end();
  if (s.glassHighlight) blendBlooms(low, toLow, layout, threads);
  return low;
}

// The plate's material from the reduced backdrop: blurred, saturated and washed with white.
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

BackdropLayer makeBackdropLayer(const Frame& f, QSizeF size, int threads, bool plain, bool kept) {
  const CaptureSettings& s = *f.settings;
  BackdropLayer layer{backdropKey(size, f.scale, s), reducedBackdrop(f.pixels, f.scale, f.layout, s, threads), {}, {}, {}};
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

}  // namespace

void fillBackdrops(Frame& f, QSizeF size, int threads, CanvasRenderCache::Backdrops* cache) {
  const CaptureSettings& s = *f.settings;
  BackdropLayer fresh;
  const BackdropLayer* layer = &fresh;
  if (cache) {
    auto& layers = cache->layers;
    const BackdropKey key = backdropKey(size, f.scale, s);
    auto found = std::find_if(layers.begin(), layers.end(), [&](const BackdropLayer& l) { return l.key == key; });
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

}  // namespace vantorel
