/*
 * Picks the reduced copy of a screenshot that a frame is sampled from, building each reduction on
 * first need and keeping it in the cache. The source is normalised first, then halved while it
 * still covers the target, then optionally reduced once more by √2 or given a border. The lists
 * are indexed by halving depth, and all of them belong to the image whose key is stored.
 */
#include "composition/ScreenshotLevel.h"

#include <atomic>
#include <cmath>

#include "composition/CanvasCachedLayers.h"
#include "raster/AreaScale.h"
#include "system/Workers.h"

namespace vantorel {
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
      // ANDing the row keeps the top byte at 0xff only if every alpha is 255.
      quint32 all = 0xff000000u;
      for (int x = 0; x < image.width(); ++x) all &= row[x];
      if (all < 0xff000000u) opaque.store(false, std::memory_order_relaxed);
    }
  });
  return opaque.load();
}

}  // namespace

QImage screenshotLevel(const QImage& image, QSizeF target, CanvasRenderCache::Screenshot* cache, bool bordered,
                       int threads) {
  // The negated comparisons turn away NaN sizes too.
  if (!(target.width() > 0) || !(target.height() > 0) || image.isNull()) return {};
  CanvasRenderCache::Screenshot local;
  CanvasRenderCache::Screenshot& c = cache ? *cache : local;
  if (!cache || c.sourceKey != image.cacheKey() || c.source.isNull()) {
    // A new image drops every stored level, but this choice is not derived from the image and must
    // survive the reset.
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
      // This wraps the same pixels without copying them, so sourcePixels has to stay alive as long
      // as source is used.
      c.source = QImage(c.sourcePixels.constBits(), c.sourcePixels.width(), c.sourcePixels.height(),
                        c.sourcePixels.bytesPerLine(), QImage::Format_RGB32);
    }
  }
  const QImage* level = &c.source;
  size_t depth = 0;
  // Both sides must still cover the target after halving. For 700 × 400, a 3200 × 1800 source goes
  // to 1600 × 900, then 800 × 450, and stops at depth 2.
  while (level->width() >= 2 * target.width() && level->height() >= 2 * target.height()) {
    if (depth == c.halves.size()) c.halves.push_back(halvedImage(*level));
    if (c.halves[depth].isNull()) break;
    level = &c.halves[depth++];
  }
  if (c.rootTwoSteps) {
    const QSize smaller(int(level->width() / std::sqrt(2.0)), int(level->height() / std::sqrt(2.0)));
    // From 800 × 450 the step gives 565 × 318: enough for a 500 × 280 target, too small for 700 ×
    // 400, which stays on the halving.
    if (smaller.width() >= target.width() && smaller.height() >= target.height() && !smaller.isEmpty()) {
      if (c.between.size() <= depth) c.between.resize(depth + 1);
      if (c.between[depth].isNull()) c.between[depth] = areaScaled(*level, smaller, screenshotPad, threads);
      if (!c.between[depth].isNull()) return c.between[depth];
    }
  }
  if (!bordered) return *level;
  // Depths passed over stay null here until a frame needs them.
  if (c.padded.size() <= depth) c.padded.resize(depth + 1);
  if (c.padded[depth].isNull()) c.padded[depth] = padded(*level, screenshotPad);
  return c.padded[depth];
}

}  // namespace vantorel
