// Preview as Exported: one frame of the largest canvas (1180 × 731.6 points) after a padding
// change, the export-sized layers cached across frames as the preview keeps them.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "window/PreviewArea.h"
#include "composition/ScreenshotCanvas.h"

namespace vantorel {
namespace {

void previewAsExportedPadding(benchmark::State& state) {
  const double ratio = double(state.range(0)) / 100;
  const int threads = int(state.range(1));
  QImage shot(2880, 1800, QImage::Format_RGB32);
  shot.fill(QColor(246, 246, 248));
  QPainter(&shot).fillRect(QRect(960, 300, 960, 600), QColor(90, 150, 230));
  CanvasRenderCache cache;
  CaptureSettings settings{.rotation = 2};
  int frame = 0;
  for (auto _ : state) {
    settings.padding = 60 + frame++ % 100;
    benchmark::DoNotOptimize(renderAsExported(ScreenshotCanvas(shot, settings), {1180, 731.6}, ratio, threads, &cache));
  }
}
BENCHMARK(previewAsExportedPadding)->ArgNames({"ratio%", "threads"})->Args({100, 1})->Args({200, 1})->Args({200, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vantorel
