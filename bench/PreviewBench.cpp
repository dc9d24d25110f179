// Preview frames of the largest canvas (1180 × 731.6 points) for each kind of change the user can
// make, one renderer and its cache kept across frames as the preview keeps them. Every frame
// changes the named value, so each measures what that change costs. The screenshot is the file
// named by VANTOREL_BENCH_SCREENSHOT when set (a real capture), else a made-up 2880 × 1800 one.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <functional>

#include "composition/ScreenshotCanvas.h"
#include "composition/WelcomeCanvas.h"
#include "composition/WelcomePictureCache.h"
#include "codecs/ImageDecoder.h"
#include "raster/FrameOverBackdrop.h"

namespace vantorel {
namespace {

QImage madeUpScreenshot(QColor accent) {
  QImage image(2880, 1800, QImage::Format_RGB32);
  image.fill(QColor(246, 246, 248));
  QPainter p(&image);
  p.fillRect(QRect(0, 0, 2880, 90), QColor(230, 230, 235));
  p.fillRect(QRect(0, 90, 576, 1800), QColor(238, 240, 244));
  for (int y = 180; y < 1800; y += 18)
    for (int x = 720; x < 2840; x += 90) p.fillRect(QRect(x, y, 70, 8), QColor(60, 60, 70));
  p.fillRect(QRect(960, 300, 960, 600), accent);
  return image;
}

// Two screenshots of one size with other pixels: a new capture replacing the last.
const std::array<QImage, 2>& screenshots() {
  static const std::array<QImage, 2> shots = [] {
    const QByteArray path = qgetenv("VANTOREL_BENCH_SCREENSHOT");
    if (!path.isEmpty()) {
      if (const auto image = loadImage(QString::fromLocal8Bit(path))) {
        QImage other = image->copy();
        QPainter(&other).fillRect(other.rect().adjusted(other.width() / 3, other.height() / 3, 0, 0), QColor(90, 150, 230));
        return std::array<QImage, 2>{*image, other};
      }
    }
    return std::array<QImage, 2>{madeUpScreenshot(QColor(90, 150, 230)), madeUpScreenshot(QColor(220, 120, 80))};
  }();
  return shots;
}

constexpr QSizeF largest(1180, 731.6);

struct Scene {
  CaptureSettings settings{.rotation = 2};
  int shot = 0;
  QSizeF size = largest;
};

// What one frame changes; frame counts the frames so far.
using Change = std::function<void(Scene&, int frame)>;

void previewChange(benchmark::State& state, Change change) {
  const double ratio = double(state.range(0)) / 100;
  const int threads = int(state.range(1));
  CanvasRenderCache cache(CanvasRenderCache::Use::preview);
  Scene scene;
  auto render = [&] {
    const QImage& shot = screenshots()[size_t(scene.shot)];
    return ScreenshotCanvas(shot, scene.settings).render(scene.size, ratio, threads, &cache);
  };
  // Warm: every value the changes visit has been seen once, as after a first drag.
  for (int frame = 0; frame < 12; ++frame) {
    change(scene, frame);
    benchmark::DoNotOptimize(render().constBits());
  }
  int frame = 12;
  for (auto _ : state) {
    change(scene, frame++);
    QImage out = render();
    benchmark::DoNotOptimize(out.constBits());
  }
}

void registerChanges() {
  const std::vector<std::pair<const char*, Change>> changes = {
      {"padding", [](Scene& s, int f) { s.settings.padding = 60 + f % 80; }},
      // The app's default tilt is none: the upright screenshot takes its own resampling path.
      {"paddingUpright", [](Scene& s, int f) { s.settings.rotation = 0, s.settings.padding = 60 + f % 80; }},
      {"corners", [](Scene& s, int f) { s.settings.cornerRadius = f % 40; }},
      {"shadow", [](Scene& s, int f) { s.settings.shadowRadius = f % 71; }},
      {"tilt", [](Scene& s, int f) { s.settings.rotation = (f % 33) * 0.5 - 8; }},
      {"preset", [](Scene& s, int f) { s.settings.background = background(allCanvasPresets[size_t(f % 6)]); }},
      {"bloom", [](Scene& s, int f) { s.settings.glassHighlight = f % 2 == 0; }},
      {"border", [](Scene& s, int f) { s.settings.showBorder = f % 2 == 0; }},
      {"titleBar", [](Scene& s, int f) { s.settings.showTopBar = f % 2 == 0; }},
      {"image", [](Scene& s, int f) { s.shot = f % 2; }},
      {"resize", [](Scene& s, int f) { s.size = f % 2 ? QSizeF(1100, 682) : largest; }},
  };
  for (const auto& [name, change] : changes) {
    benchmark::RegisterBenchmark((std::string("previewChange/") + name).c_str(), previewChange, change)
        ->ArgNames({"ratio%", "threads"})
        ->Args({100, 1})
        ->Args({200, 1})
        ->Args({200, 4})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

// The window moved to a screen of another device pixel ratio: the first frame at the new ratio.
void previewRatioChange(benchmark::State& state) {
  const double ratio = double(state.range(0)) / 100;
  const int threads = int(state.range(1));
  CanvasRenderCache cache(CanvasRenderCache::Use::preview);
  const CaptureSettings settings{.rotation = 2};
  const ScreenshotCanvas canvas(screenshots()[0], settings);
  for (auto _ : state) {
    state.PauseTiming();
    benchmark::DoNotOptimize(canvas.render(largest, ratio == 1 ? 2 : 1, threads, &cache).constBits());
    state.ResumeTiming();
    QImage out = canvas.render(largest, ratio, threads, &cache);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(previewRatioChange)->ArgNames({"ratio%", "threads"})->Args({100, 1})->Args({200, 1})->Args({200, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture the preview paints the welcome canvas into at ratio: the largest canvas with room
// around it for the outer shadow.
QImage welcomeTarget(double ratio) {
  QImage out(QSize(int(largest.width() * ratio + 88 * ratio), int(largest.height() * ratio + 88 * ratio)),
             QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(ratio);
  return out;
}

// One paint of canvas at size into out, as the preview paints it.
void paintWelcome(QImage& out, const WelcomeCanvas& canvas, QSizeF size, WelcomePictureCache& cache) {
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(44, 44);
  canvas.paint(p, size, QSizeF(240, 56), cache);
  p.end();
  benchmark::DoNotOptimize(out.constBits());
}

// The welcome canvas as the preview paints it, with a new background on every frame.
void welcomePresetChange(benchmark::State& state) {
  QImage out = welcomeTarget(double(state.range(0)) / 100);
  // One cache for every run of the benchmark, as a preview keeps one for its window's life: a
  // fresh one a run would time its first buffers' page faults too.
  static WelcomePictureCache cache;
  int frame = 0;
  for (auto _ : state) {
    const WelcomeCanvas canvas{CaptureSettings{.background = background(allCanvasPresets[size_t(frame++ % 6)])}};
    paintWelcome(out, canvas, largest, cache);
  }
}
BENCHMARK(welcomePresetChange)->ArgName("ratio%")->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The welcome canvas at a size it has not been painted at (the window shown or resized): its
// layers are made afresh. Three sizes in turn, so the kept pictures never hold the next one.
void welcomeNewSize(benchmark::State& state) {
  QImage out = welcomeTarget(double(state.range(0)) / 100);
  // One cache for every run of the benchmark, as a preview keeps one for its window's life: a
  // fresh one a run would time its first buffers' page faults too.
  static WelcomePictureCache cache;
  const WelcomeCanvas canvas{};
  int frame = 0;
  for (auto _ : state) paintWelcome(out, canvas, largest - QSizeF(frame++ % 3, 0), cache);
}
BENCHMARK(welcomeNewSize)->ArgName("ratio%")->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A padding step as the maximised window at scale 2 shows it: the frame rendered and put onto a
// screen-sized image as the preview puts it on the window's pixels, either rendered into a
// buffer of its own and copied (inPlace 0) or rendered straight into the window's pixels over
// the backdrop (1). With cold 1, 64 MB are walked between frames (untimed), as
// the rest of the system does between two key presses, so the frame's memory is not in cache.
void previewOnWindow(benchmark::State& state) {
  const bool inPlace = state.range(0) != 0, cold = state.range(1) != 0;
  const double ratio = 2;
  CanvasRenderCache cache(CanvasRenderCache::Use::preview);
  Scene scene;
  scene.settings.rotation = 0;
  QImage window(3840, 2400, QImage::Format_RGB32);
  window.fill(Qt::white);
  const QRect frameRect(QPoint(1380, 120), ScreenshotCanvas::framePixels(scene.size, ratio));
  const QRegion region(frameRect);
  const QRgb backdrop = qRgb(236, 236, 238);
  std::vector<char> elsewhere(size_t(64) << 20, 1);
  QImage held;
  int frame = 0;
  auto paint = [&] {
    scene.settings.padding = 90 + frame++ % 12;
    const ScreenshotCanvas canvas(screenshots()[0], scene.settings);
    if (inPlace) {
      std::optional<QImage> area = frameArea(window, frameRect);
      held = QImage();
      (void)canvas.renderInto(*area, scene.size, ratio, 1, &cache, backdrop);
      (void)fillBackdropAround(window, region, frameRect, backdrop);
    } else {
      held = QImage();
      held = canvas.render(scene.size, ratio, 1, &cache);
      (void)paintFrameOverBackdrop(window, region, held, frameRect.topLeft(), backdrop);
    }
  };
  for (int i = 0; i < 12; ++i) paint();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      for (size_t i = 0; i < elsewhere.size(); i += 64) elsewhere[i] = char(elsewhere[i] + 1);
      benchmark::DoNotOptimize(elsewhere.data());
      state.ResumeTiming();
    }
    paint();
    benchmark::DoNotOptimize(window.constBits());
  }
}
BENCHMARK(previewOnWindow)->ArgNames({"inPlace", "cold"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

const bool registered = (registerChanges(), true);

}  // namespace
}  // namespace vantorel
