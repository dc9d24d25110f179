#include "Shared/composition/ExportRendering.h"

#include <QThread>
#include <algorithm>

#include "Shared/composition/ScreenshotCanvas.h"
#include "platform/PngEncoder.h"

namespace vantorel {
namespace {
int resolveThreads(int threads) { return threads > 0 ? threads : std::max(1, QThread::idealThreadCount()); }
}  // namespace

QImage renderExportImage(const QImage& screenshot, const CaptureSettings& settings, int threads) {
  return ScreenshotCanvas(screenshot, settings).render(exportCanvasSize, 1.0, resolveThreads(threads));
}

std::optional<QByteArray> renderExportPng(const QImage& screenshot, const CaptureSettings& settings, int threads) {
  const QImage picture = renderExportImage(screenshot, settings, threads);
  if (picture.isNull()) return std::nullopt;
  return encodePng(picture, resolveThreads(threads));
}

}  // namespace vantorel
