// Decoding a 5K screenshot through decodeImage against the bare codec behind it, which stops at
// the codec's native pixel format: the difference is what orientation, colour handling and the
// conversion to premultiplied ARGB cost.
#include <benchmark/benchmark.h>
#include "testsupport/HeifSamples.h"

#include <cstring>
#include <random>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/ImageDecoder.h"

namespace vantorel {
namespace {

constexpr int benchWidth = 5120;
constexpr int benchHeight = 2880;

// Something like a desktop screenshot: a wallpaper gradient, windows with title bars, lines of
// text, a sidebar, and one photograph-like area of noisy colour that compresses poorly.
QImage screenshotLikeImage() {
  QImage image(benchWidth, benchHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient wallpaper(0, 0, benchWidth, benchHeight);
  wallpaper.setColorAt(0, QColor(40, 70, 140));
  wallpaper.setColorAt(0.5, QColor(150, 60, 120));
  wallpaper.setColorAt(1, QColor(240, 150, 80));
  painter.fillRect(image.rect(), wallpaper);

  std::mt19937 random(7);
  const QRect windows[] = {{200, 160, 3000, 2100}, {2600, 500, 2300, 1900}, {600, 1500, 1800, 1200}};
  QFont font = painter.font();
  font.setPixelSize(30);
  painter.setFont(font);
  for (const QRect& window : windows) {
    QPainterPath frame;
    frame.addRoundedRect(window, 24, 24);
    painter.fillPath(frame, QColor(248, 248, 250));
    painter.fillRect(QRect(window.left(), window.top() + 24, window.width(), 56), QColor(228, 228, 232));
    painter.fillRect(QRect(window.left(), window.top() + 80, 420, window.height() - 104), QColor(236, 238, 242));
    painter.setPen(QColor(40, 40, 46));
    for (int line = 0; line < (window.height() - 160) / 44; ++line) {
      QString text;
      const int words = 4 + int(random() % 9);
      for (int word = 0; word < words; ++word) {
        const int letters = 2 + int(random() % 8);
        for (int letter = 0; letter < letters; ++letter) text += QChar('a' + int(random() % 26));
        text += ' ';
      }
      painter.drawText(window.left() + 460, window.top() + 130 + line * 44, text);
    }
  }
  painter.end();
  for (int y = 1800; y < 2600; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 3200; x < 4600; ++x) {
      const int noise = int(random() % 24);
      row[x] = qRgb((x / 7 + noise) & 0xff, (y / 5 + noise) & 0xff, ((x + y) / 11 + noise) & 0xff);
    }
  }
  return image;
}

QByteArray encodeWithQt(const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.write(screenshotLikeImage());
  return bytes;
}

const QByteArray& pngBytes() {
  static const QByteArray bytes = encodeWithQt("png", -1);
  return bytes;
}

// The common screenshot PNG: 2880 × 1800 with an alpha channel, as a desktop at ratio 2 saves it.
const QByteArray& rgbaPngBytes() {
  static const QByteArray bytes = [] {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(screenshotLikeImage().copy(0, 0, 2880, 1800).convertToFormat(QImage::Format_ARGB32));
    return out;
  }();
  return bytes;
}

const QByteArray& jpegBytes() {
  static const QByteArray bytes = encodeWithQt("jpeg", 90);
  return bytes;
}

// Empty when this machine has no HEVC encoder.
const QByteArray& heicBytes() {
  static const QByteArray bytes = [] {
    HeifSampleOptions options;
    options.quality = 80;
    return encodeHeifSample(screenshotLikeImage(), heif_compression_HEVC, options).value_or(QByteArray());
  }();
  return bytes;
}

void bareQtDecode(benchmark::State& state, const QByteArray& bytes, const char* format) {
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(0);
    QImage image = reader.read();
    if (image.isNull()) {
      state.SkipWithError("bare decode failed");
      break;
    }
    benchmark::DoNotOptimize(image.constBits());
  }
}

void ourDecode(benchmark::State& state, const QByteArray& bytes) {
  if (bytes.isEmpty()) {
    state.SkipWithError("no input for this format here");
    return;
  }
  for (auto _ : state) {
    auto image = decodeImage(bytes);
    if (!image) {
      state.SkipWithError("decodeImage failed");
      break;
    }
    benchmark::DoNotOptimize(image->constBits());
  }
}

void BM_DecodePng5K_BareQtReader(benchmark::State& state) { bareQtDecode(state, pngBytes(), "png"); }
void BM_DecodePng5K_DecodeImage(benchmark::State& state) { ourDecode(state, pngBytes()); }
void BM_DecodePngRgba2880_BareQtReader(benchmark::State& state) { bareQtDecode(state, rgbaPngBytes(), "png"); }
void BM_DecodePngRgba2880_DecodeImage(benchmark::State& state) { ourDecode(state, rgbaPngBytes()); }
void BM_DecodeJpeg5K_BareQtReader(benchmark::State& state) { bareQtDecode(state, jpegBytes(), "jpeg"); }
void BM_DecodeJpeg5K_DecodeImage(benchmark::State& state) { ourDecode(state, jpegBytes()); }

void BM_DecodeHeic5K_BareLibheif(benchmark::State& state) {
  const QByteArray& bytes = heicBytes();
  if (bytes.isEmpty()) {
    state.SkipWithError("no HEVC encoder here");
    return;
  }
  for (auto _ : state) {
    heif_context* context = heif_context_alloc();
    heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()), nullptr);
    heif_image_handle* handle = nullptr;
    heif_context_get_primary_image_handle(context, &handle);
    heif_image* image = nullptr;
    if (!handle || heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
                       heif_error_Ok)
      state.SkipWithError("bare decode failed");
    int stride = 0;
    benchmark::DoNotOptimize(image ? heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride) : nullptr);
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
  }
}
void BM_DecodeHeic5K_DecodeImage(benchmark::State& state) { ourDecode(state, heicBytes()); }

BENCHMARK(BM_DecodePng5K_BareQtReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePng5K_DecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePngRgba2880_BareQtReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePngRgba2880_DecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg5K_BareQtReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg5K_DecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeHeic5K_BareLibheif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeHeic5K_DecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vantorel
