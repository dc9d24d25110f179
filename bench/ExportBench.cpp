// The export: the PNG writer alone on the rendered 2400 × 1488 picture (and Qt's own PNG writer on
// the same picture for comparison), then render plus encode as the Export button runs it. The
// screenshot is made here: a 2880 × 1800 desktop with text, gradients and a photo-like area, so
// the picture compresses like a real one.
#include <benchmark/benchmark.h>

#include <optional>

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include "composition/ExportRendering.h"
#include "composition/ScreenshotCanvas.h"
#include "codecs/PngEncoder.h"
#include "tests/support/AreaReference.h"

namespace {

const QImage& syntheticScreenshot() {
  static const QImage shot = [] {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient wallpaper(0, 0, 2880, 1800);
    wallpaper.setColorAt(0, QColor(32, 58, 110));
    wallpaper.setColorAt(1, QColor(140, 70, 120));
    p.fillRect(image.rect(), wallpaper);

    // A window: sidebar, toolbar and a page of text.
    p.fillRect(QRect(160, 120, 2560, 1560), QColor(250, 250, 250));
    p.fillRect(QRect(160, 120, 520, 1560), QColor(236, 236, 240));
    p.fillRect(QRect(160, 120, 2560, 90), QColor(226, 226, 230));
    QRandomGenerator random(2024);
    const char* words[] = {"export", "canvas", "the", "gradient", "shadow", "of", "radius", "window",
                           "screenshot", "and", "padding", "corner", "tilt", "preview", "bloom"};
    QFont font;
    font.setPixelSize(26);
    p.setFont(font);
    for (int line = 0; line < 34; ++line) {
      QString text;
      const int count = 6 + int(random.bounded(10));
      for (int w = 0; w < count; ++w) text += QString::fromLatin1(words[random.bounded(15)]) + ' ';
      p.setPen(line % 7 == 0 ? QColor(20, 90, 200) : QColor(40, 40, 44));
      p.drawText(QPointF(740, 280 + line * 40), text);
    }
    for (int item = 0; item < 24; ++item) {
      p.setPen(QColor(70, 70, 80));
      p.drawText(QPointF(230, 280 + item * 52), QString::fromLatin1(words[item % 15]));
      p.setBrush(QColor::fromHsv(item * 15 % 360, 160, 220));
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(190, 258 + item * 52, 26, 26), 6, 6);
    }
    // A photo-like panel: overlapping soft colours with fine grain.
    const QRect photo(1900, 300, 760, 560);
    QRadialGradient glow(photo.center(), 500);
    glow.setColorAt(0, QColor(255, 200, 120));
    glow.setColorAt(1, QColor(30, 80, 90));
    p.fillRect(photo, glow);
    for (int y = photo.top(); y <= photo.bottom(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = photo.left(); x <= photo.right(); ++x) {
        const int grain = int(random.bounded(9)) - 4;
        row[x] = qRgb(qBound(0, qRed(row[x]) + grain, 255), qBound(0, qGreen(row[x]) + grain, 255),
                      qBound(0, qBlue(row[x]) + grain, 255));
      }
    }
    return image;
  }();
  return shot;
}

const QImage& exportPicture() {
  static const QImage picture = vantorel::renderExportImage(syntheticScreenshot(), vantorel::CaptureSettings{}, 0);
  return picture;
}

// Times write, which gives a PNG file's bytes or nothing where it fails; the file's size is the
// "bytes" counter.
template <typename Write>
void timePngWrite(benchmark::State& state, const Write& write, const char* failure) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::optional<QByteArray> png = write();
    if (!png) {
      state.SkipWithError(failure);
      return;
    }
    bytes = std::size_t(png->size());
  }
  state.counters["bytes"] = double(bytes);
}

void BM_EncodePng(benchmark::State& state) {
  const QImage& picture = exportPicture();
  const int threads = int(state.range(0));
  timePngWrite(state, [&] { return vantorel::encodePng(picture, threads); }, "encoding failed");
}
BENCHMARK(BM_EncodePng)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt's PNG writer at its default setting: the size bar the writer above must not exceed.
void BM_QtPngWriter(benchmark::State& state) {
  const QImage& picture = exportPicture();
  const auto write = [&]() -> std::optional<QByteArray> {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return std::nullopt;
    return png;
  };
  timePngWrite(state, write, "Qt's writer failed");
}
BENCHMARK(BM_QtPngWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPng(benchmark::State& state) {
  const QImage& shot = syntheticScreenshot();
  const int threads = int(state.range(0));
  timePngWrite(state, [&] { return vantorel::renderExportPng(shot, vantorel::CaptureSettings{}, threads); },
               "export failed");
}
BENCHMARK(BM_ExportPng)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The render alone, of the same screenshot, so that render + encode can be set against the whole.
void BM_ExportRenderOnly(benchmark::State& state) {
  const QImage& shot = syntheticScreenshot();
  const int threads = int(state.range(0));
  for (auto _ : state) {
    QImage picture = vantorel::renderExportImage(shot, vantorel::CaptureSettings{}, threads);
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(BM_ExportRenderOnly)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sharpness of the exported screenshot: PSNR of its interior against the exact area average of
// the source over each pixel's footprint at the frame's true, fractional position. Rendered once;
// the figure is the counter, not the time.
void BM_ExportSharpness(benchmark::State& state) {
  const QImage& shot = syntheticScreenshot();
  const vantorel::CaptureSettings settings{.padding = double(state.range(0)), .showTopBar = state.range(1) != 0};
  const QImage picture = vantorel::renderExportImage(shot, settings, 4);
  const QRectF frame =
      vantorel::layoutScreenshotCanvas(vantorel::exportCanvasSize, QSizeF(shot.size()), settings).screenshot;
  const QRect region = QRectF(frame.adjusted(1, 1, -1, -1)).toAlignedRect().adjusted(1, 1, -1, -1);
  double psnr = 0;
  for (auto _ : state)
    psnr = vantorel::testsupport::areaAveragePsnr(picture, shot, frame, region, settings.cornerRadius);
  state.counters["psnr_dB"] = psnr;
}
BENCHMARK(BM_ExportSharpness)
    ->ArgNames({"padding", "bar"})
    ->Args({96, 1})
    ->Args({96, 0})
    ->Args({24, 1})
    ->Args({24, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
