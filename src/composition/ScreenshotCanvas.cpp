#include "composition/ScreenshotCanvas.h"

// The top of the renderer: a frame is prepared once (composition/CanvasFrame.h), then its bands
// are painted layer by layer (composition/CanvasLayers.h), each band by whichever worker takes it.

#include <algorithm>
#include <cmath>

#include "composition/CanvasFrame.h"
#include "composition/CanvasLayers.h"
#include "system/Workers.h"

namespace vantorel {
namespace {

// Device rows per band of the painted canvas: short enough for four threads to share an export
// evenly, tall enough that what every band repeats (painter set-up, path rasterization) stays small.
constexpr int bandRows = 96;

// Paints device rows [y0, y1) of out: the whole scene, clipped by the band's own bounds, from the
// bottom layer up.
void paintBand(const Frame& f, QImage& out, int y0, int y1) {
  QImage band(out.bits() + qsizetype(y0) * out.bytesPerLine(), out.width(), y1 - y0, out.bytesPerLine(),
              QImage::Format_ARGB32_Premultiplied);
  for (auto layer : {paintBackground, paintShadow, paintFrostedPlate, paintTitleBar, paintScreenshot, paintBorder,
                     paintCanvasOutline})
    layer(f, band, y0, y1);
}

}  // namespace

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
  const int workers = std::clamp(threads, 1, 64);
  const FrameCaches caches = cache ? FrameCaches{cache->screenshot_.get(), cache->border_.get(), cache->shadow_.get(),
                                                 cache->outlines_.get(), cache->backdrops_.get()}
                                   : FrameCaches{};
  Frame f = prepareFrame(image_, settings_, size, scale, pixels, caches, workers);

  // The bands are the same whatever the thread count: antialiased edges and scaled draws round a
  // little differently where a band starts, so the picture may depend on where bands lie, never
  // on how many threads paint them.
  out.bits();  // detach once, before the bands share the buffer
  f.backdropColour = backdrop;
  forEachBand(pixels.height(), bandRows, workers, [&](int y0, int y1) { paintBand(f, out, y0, y1); });
}

}  // namespace vantorel
