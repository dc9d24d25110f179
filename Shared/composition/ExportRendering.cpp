/*
 * Turns a screenshot and its settings into a finished picture, as a QImage or as PNG bytes. The
 * PNG export goes through renderCanvasPng with the fixed export size at scale 1, so other sizes
 * share the same render and encode steps.
 */
#include "Shared/composition/ExportRendering.h"

#include <QThread>
#include <algorithm>
#include <cmath>

#include "Shared/composition/ScreenshotCanvas.h"
#include "Shared/composition/ScreenshotCanvasLayout.h"
#include "platform/PngEncoder.h"

namespace vantorel {
namespace {
// Zero and negative counts both mean all cores, with at least one thread.
int resolveThreads(int threads) { return threads > 0 ? threads : std::max(1, QThread::idealThreadCount()); }
}  // namespace

QImage renderExportImage(const QImage& screenshot, const CaptureSettings& settings, int threads) {
  return ScreenshotCanvas(screenshot, settings).render(exportCanvasSize, 1.0, resolveThreads(threads));
}

std::optional<QByteArray> renderExportPng(const QImage& screenshot, const CaptureSettings& settings, int threads) {
  // threads goes on unresolved, since renderCanvasPng resolves it for both steps.
  return renderCanvasPng(screenshot, settings, exportCanvasSize, 1.0, threads);
}

std::optional<QByteArray> renderCanvasPng(const QImage& screenshot, const CaptureSettings& settings, QSizeF canvas,
                                          double scale, int threads) {
  const QImage picture = ScreenshotCanvas(screenshot, settings).render(canvas, scale, resolveThreads(threads));
  // A null picture has nothing to encode, so callers see it as a missing result.
  if (picture.isNull()) return std::nullopt;
  return encodePng(picture, resolveThreads(threads));
}

QSize screenshotPixelsInCanvas(QSize image, const CaptureSettings& settings, QSizeF canvas, double scale) {
  if (image.isEmpty()) return {};
  // Scaled from points to pixels before rounding up, so a part of a pixel counts whole: 800.2
  // becomes 801.
  const QSizeF frame = layoutScreenshotCanvas(canvas, QSizeF(image), settings).screenshot.size() * scale;
  return QSize(int(std::ceil(frame.width())), int(std::ceil(frame.height())));
}

}  // namespace vantorel
