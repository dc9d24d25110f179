// Render speed of the composed canvas: preview frames while a slider moves (one renderer kept
// between frames, with its cache) and the export render at 2400 × 1488.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "composition/ExportRendering.h"
#include "composition/ScreenshotCanvas.h"
#include "composition/WelcomeCanvas.h"
#include "raster/AreaScale.h"
#include "raster/BilinearSpans.h"
#include "raster/BoxSpans.h"

namespace vantorel {
namespace {

// A screenshot-like picture: flat panels, text-like stripes and a photo-like gradient, so scaling
// has real detail to filter.
QImage makeScreenshot(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(246, 246, 248));
  QPainter p(&image);
  p.fillRect(QRect(0, 0, w, h / 20), QColor(230, 230, 235));
  p.fillRect(QRect(0, h / 20, w / 5, h), QColor(238, 240, 244));
  for (int y = h / 10; y < h; y += 18) {
    for (int x = w / 4; x < w - 40; x += 90) p.fillRect(QRect(x, y, 70, 8), QColor(60, 60, 70));
  }
  QLinearGradient sky(0, 0, w, h);
  sky.setColorAt(0, QColor(90, 150, 230));
  sky.setColorAt(1, QColor(120, 180, 90));
  p.fillRect(QRect(w / 3, h / 6, w / 3, h / 3), sky);
  return image;
}

const QImage& screenshot() {
  static const QImage image = makeScreenshot(2880, 1800);
  return image;
}

// One preview renderer across frames, its cache warm as it is while the user drags. The padding
// and tilt sliders move every frame, which changes the card, the shadow and the screenshot's size
// and leaves the background cacheable.
void previewFrame(benchmark::State& state) {
  const double ratio = double(state.range(0));
  const int threads = int(state.range(1));
  CanvasRenderCache cache(CanvasRenderCache::Use::preview);
  CaptureSettings settings;
  benchmark::DoNotOptimize(ScreenshotCanvas(screenshot(), settings).render(QSizeF(1180, 731.6), ratio, threads, &cache));
  int frame = 0;
  for (auto _ : state) {
    settings.padding = 60 + (frame++ % 80);
    settings.rotation = (frame % 33) * 0.5 - 8;
    QImage out = ScreenshotCanvas(screenshot(), settings).render(QSizeF(1180, 731.6), ratio, threads, &cache);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(previewFrame)->ArgNames({"ratio", "threads"})->Args({1, 1})->Args({2, 1})->Args({2, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

// The shadow slider alone: the card keeps its size, only the shadow's blur and drop change.
void previewShadowFrame(benchmark::State& state) {
  const double ratio = double(state.range(0));
  const int threads = int(state.range(1));
  CanvasRenderCache cache(CanvasRenderCache::Use::preview);
  CaptureSettings settings{.rotation = 3};
  benchmark::DoNotOptimize(ScreenshotCanvas(screenshot(), settings).render(QSizeF(1180, 731.6), ratio, threads, &cache));
  int frame = 0;
  for (auto _ : state) {
    settings.shadowRadius = frame++ % 71;
    QImage out = ScreenshotCanvas(screenshot(), settings).render(QSizeF(1180, 731.6), ratio, threads, &cache);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(previewShadowFrame)->ArgNames({"ratio", "threads"})->Args({1, 1})->Args({2, 1})->Args({2, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh welcome canvas (the preset changed while no screenshot is loaded): background, blooms
// and the soft shadows of the sample card, painted at the largest preview size.
void welcomeCanvasPaint(benchmark::State& state) {
  const double ratio = double(state.range(0));
  const QSizeF size(1180, 731.6);
  QImage out(QSize(int(size.width() * ratio), int(size.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(ratio);
  const WelcomeCanvas canvas{};
  for (auto _ : state) {
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    canvas.paintUncached(p, size, QSizeF(240, 56));
    p.end();
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(welcomeCanvasPaint)->ArgName("ratio")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times draw, one of the span samplers, filling the interior of source turned by toDevice on a
// 2400 × 1488 export; items are device pixels.
template <typename Draw>
void timeTurnedInterior(benchmark::State& state, const QImage& source, const QTransform& toDevice, Draw draw) {
  QImage out(2400, 1488, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  const auto spans = interiorBands(out.rect(), toDevice.map(QPolygonF(QRectF(source.rect()))));
  qint64 pixels = 0;
  for (const InteriorBand& b : spans) pixels += qint64(b.rows) * (b.x1 - b.x0);
  for (auto _ : state) {
    draw(out, QPoint(0, 0), source, toDevice, spans);
    benchmark::DoNotOptimize(out.constBits());
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// The span sampler alone: the export's screenshot turned by 8 degrees and reduced a little, its
// interior only; items are device pixels.
void bilinearSpans(benchmark::State& state) {
  const QImage source = screenshot().scaled(1900, 1188);
  const QTransform toDevice = QTransform::fromTranslate(-950, -594) * QTransform::fromScale(0.93, 0.93) *
                              QTransform().rotate(8) * QTransform::fromTranslate(1200, 744);
  timeTurnedInterior(state, source, toDevice, [](auto&&... args) { drawBilinearSpans(args...); });
}
BENCHMARK(bilinearSpans)->Unit(benchmark::kMillisecond)->UseRealTime();

// The turned screenshot's box filter alone, on the same turned interior, reduced as the export
// reduces a 2880-wide screenshot (a box of 1.38 pixels); items are device pixels.
void boxFilteredSpans(benchmark::State& state) {
  const QTransform toDevice = QTransform::fromTranslate(-1440, -900) * QTransform::fromScale(0.7256, 0.7256) *
                              QTransform().rotate(8) * QTransform::fromTranslate(1200, 744);
  timeTurnedInterior(state, screenshot(), toDevice, [](auto&&... args) { drawBoxFilteredSpans(args...); });
}
BENCHMARK(boxFilteredSpans)->Unit(benchmark::kMillisecond)->UseRealTime();

// The upright screenshot as a maximised preview at ratio 2 shows it with the default padding: its
// halved 1440 × 900 level reduced a little into 1314.3 × 822.1 device pixels at a fractional
// place, in the renderer's bands of 96 rows; items are device pixels.
void uprightResample(benchmark::State& state) {
  const QImage level = halvedImage(screenshot());
  const QRectF frame(151.7, 262.4, 1314.3 * 1452 / 1440, 822.1 * 912 / 900);
  const QRect shown = frame.adjusted(6 * 1314.3 / 1440, 6 * 822.1 / 900, -6 * 1314.3 / 1440, -6 * 822.1 / 900).toAlignedRect();
  for (auto _ : state) {
    const RegionSampler sampler(level, frame, shown.left(), shown.width(), 6);
    for (int y = shown.top(); y <= shown.bottom(); y += 96)
      benchmark::DoNotOptimize(sampler.rows(y, std::min(96, shown.bottom() + 1 - y)).constBits());
  }
  state.SetItemsProcessed(state.iterations() * qint64(shown.width()) * shown.height());
}
BENCHMARK(uprightResample)->Unit(benchmark::kMillisecond)->UseRealTime();

void exportRender(benchmark::State& state) {
  const int threads = int(state.range(0));
  CaptureSettings settings;
  for (auto _ : state) {
    QImage out = renderExportImage(screenshot(), settings, threads);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(exportRender)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vantorel
