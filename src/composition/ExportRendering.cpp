#include "composition/ExportRendering.h"

#include <QColorSpace>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "composition/ScreenshotCanvas.h"
#include "composition/ScreenshotCanvasLayout.h"
#include "codecs/PngEncoder.h"
#include "system/Workers.h"

namespace vantorel {
namespace {
int resolveThreads(int threads) { return threads > 0 ? threads : std::max(1, QThread::idealThreadCount()); }

// A screenshot read from an RGBA file (PNG, HEIC) arrives with an alpha channel although it is
// almost always opaque all over. Known to be opaque, the renderer leaves out the frosted material
// it would otherwise lay under the screenshot, about a quarter of an export's render; looking at
// every alpha once costs a few hundredths of that. The view shares the screenshot's pixels, read
// only, and lives no longer than the call that renders it; the pixels drawn are the same.
QImage opaqueView(const QImage& screenshot, int threads) {
  const QImage::Format format = screenshot.format();
  if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32) return screenshot;
  std::atomic<bool> opaque{true};
  const int width = screenshot.width();
  forEachBand(screenshot.height(), 64, threads, [&](int y0, int y1) {
    for (int y = y0; y < y1 && opaque.load(std::memory_order_relaxed); ++y) {
      const auto* row = reinterpret_cast<const quint32*>(screenshot.constScanLine(y));
      quint32 all = 0xff000000u;
      for (int x = 0; x < width; ++x) all &= row[x];
      if (all < 0xff000000u) opaque.store(false, std::memory_order_relaxed);
    }
  });
  if (!opaque.load()) return screenshot;
  QImage view(screenshot.constBits(), screenshot.width(), screenshot.height(), screenshot.bytesPerLine(),
              QImage::Format_RGB32);
  // The rest of what the screenshot says about its pixels goes along, though the render reads
  // none of it that changes the picture.
  view.setDevicePixelRatio(screenshot.devicePixelRatio());
  view.setColorSpace(screenshot.colorSpace());
  return view;
}

QImage render(const QImage& screenshot, const CaptureSettings& settings, QSizeF canvas, double scale, int threads) {
  return ScreenshotCanvas(opaqueView(screenshot, threads), settings).render(canvas, scale, threads);
}
}  // namespace

QImage renderExportImage(const QImage& screenshot, const CaptureSettings& settings, int threads) {
  return render(screenshot, settings, exportCanvasSize, 1.0, resolveThreads(threads));
}

std::optional<QByteArray> renderExportPng(const QImage& screenshot, const CaptureSettings& settings, int threads) {
  return renderCanvasPng(screenshot, settings, exportCanvasSize, 1.0, threads);
}

std::optional<QByteArray> renderCanvasPng(const QImage& screenshot, const CaptureSettings& settings, QSizeF canvas,
                                          double scale, int threads) {
  const QImage picture = render(screenshot, settings, canvas, scale, resolveThreads(threads));
  if (picture.isNull()) return std::nullopt;
  return encodePng(picture, resolveThreads(threads));
}

QSize screenshotPixelsInCanvas(QSize image, const CaptureSettings& settings, QSizeF canvas, double scale) {
  if (image.isEmpty()) return {};
  const QSizeF frame = layoutScreenshotCanvas(canvas, QSizeF(image), settings).screenshot.size() * scale;
  return QSize(int(std::ceil(frame.width())), int(std::ceil(frame.height())));
}

}  // namespace vantorel
