// Decoding a 5K screenshot through decodeImage against the bare codec behind it, which stops at
// the codec's native pixel format: the difference is what orientation, colour handling and the
// conversion to premultiplied ARGB cost.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include "tests/support/HeifSamples.h"

#include <cstring>
#include <random>
#include <vector>

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "bench/DecodeTimings.h"
#include "codecs/ImageDecoder.h"
#include "codecs/PngRows.h"

namespace vantorel {
namespace {

// A decoded picture at four bytes a pixel takes 5120 × 2880 × 4 = 58,982,400 bytes.
constexpr int benchWidth = 5120;
constexpr int benchHeight = 2880;

// Something like a desktop screenshot: a wallpaper gradient, windows with title bars, lines of
// text, a sidebar, and one photograph-like area of noisy colour that compresses poorly.
QImage screenshotLikeImage() {
  // RGB32 carries no alpha, which is why rgbaPngBytes() converts to ARGB32 before it writes.
  QImage image(benchWidth, benchHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient wallpaper(0, 0, benchWidth, benchHeight);
  wallpaper.setColorAt(0, QColor(40, 70, 140));
  wallpaper.setColorAt(0.5, QColor(150, 60, 120));
  wallpaper.setColorAt(1, QColor(240, 150, 80));
  painter.fillRect(image.rect(), wallpaper);

  // The fixed seed makes every run draw the same picture, so timings of separate runs compare like
  // with like. Text and noise share this one sequence: changing how many numbers the text takes
  // also changes the noise.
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
    // The sidebar starts below the title bar, 24 + 56 = 80 down, and ends 24 above the bottom edge
    // (80 + 24 = 104), so its square corner stays clear of the frame's rounded one.
    painter.fillRect(QRect(window.left(), window.top() + 80, 420, window.height() - 104), QColor(236, 238, 242));
    painter.setPen(QColor(40, 40, 46));
    // The 2100-high window gets (2100 - 160) / 44 = 44 lines, the last with its baseline 130 + 43
    // × 44 = 2022 below the top, still inside the frame.
    for (int line = 0; line < (window.height() - 160) / 44; ++line) {
      QString text;
      // Lines have 4 to 12 words of 2 to 9 letters.
      const int words = 4 + int(random() % 9);
      for (int word = 0; word < words; ++word) {
        const int letters = 2 + int(random() % 8);
        for (int letter = 0; letter < letters; ++letter) text += QChar('a' + int(random() % 26));
        text += ' ';
      }
      painter.drawText(window.left() + 460, window.top() + 130 + line * 44, text);
    }
  }
  // Painting has to be finished before the rows below are changed through raw pointers.
  painter.end();
  for (int y = 1800; y < 2600; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 3200; x < 4600; ++x) {
      const int noise = int(random() % 24);
      // The same noise value goes into all three channels. The mask wraps the ramps instead of
      // clamping them: at x = 3200 red starts from 3200 / 7 = 457, which becomes 201, and it falls
      // back to 0 near x = 3584.
      row[x] = qRgb((x / 7 + noise) & 0xff, (y / 5 + noise) & 0xff, ((x + y) / 11 + noise) & 0xff);
    }
  }
  return image;
}

QByteArray encodeWithQt(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

const QByteArray& pngBytes() {
  static const QByteArray bytes = encodeWithQt(screenshotLikeImage(), "png", -1);
  return bytes;
}

// The common screenshot PNG: 2880 × 1800 with an alpha channel, as a desktop at ratio 2 saves it.
const QByteArray& rgbaPngBytes() {
  static const QByteArray bytes =
      encodeWithQt(screenshotLikeImage().copy(0, 0, 2880, 1800).convertToFormat(QImage::Format_ARGB32), "png", -1);
  return bytes;
}

const QByteArray& jpegBytes() {
  static const QByteArray bytes = encodeWithQt(screenshotLikeImage(), "jpeg", 90);
  return bytes;
}

// Empty when this machine has no HEVC encoder.
const QByteArray& heicBytes() {
  // A failed encode is kept as an empty array and not tried again; both HEIC benchmarks test for
  // it before their loops.
  static const QByteArray bytes = [] {
    HeifSampleOptions options;
    options.quality = 80;
    return encodeHeifSample(screenshotLikeImage(), heif_compression_HEVC, options).value_or(QByteArray());
  }();
  return bytes;
}

void BM_DecodePng5K_BareQtReader(benchmark::State& state) { timeQtReader(state, pngBytes(), "png"); }
void BM_DecodePng5K_DecodeImage(benchmark::State& state) { timeDecodeImage(state, pngBytes()); }
void BM_DecodePngRgba2880_BareQtReader(benchmark::State& state) { timeQtReader(state, rgbaPngBytes(), "png"); }
void BM_DecodePngRgba2880_DecodeImage(benchmark::State& state) { timeDecodeImage(state, rgbaPngBytes()); }
void BM_DecodeJpeg5K_BareQtReader(benchmark::State& state) { timeQtReader(state, jpegBytes(), "jpeg"); }
void BM_DecodeJpeg5K_DecodeImage(benchmark::State& state) { timeDecodeImage(state, jpegBytes()); }

// libheif's own decode into chroma and nothing after it, reading the plane channel.
void bareLibheifDecode(benchmark::State& state, heif_chroma chroma, heif_channel channel) {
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
    if (!handle || heif_decode_image(handle, &image, heif_colorspace_RGB, chroma, nullptr).code != heif_error_Ok)
      state.SkipWithError("bare decode failed");
    int stride = 0;
    benchmark::DoNotOptimize(image ? heif_image_get_plane_readonly(image, channel, &stride) : nullptr);
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
  }
}

void BM_DecodeHeic5K_BareLibheif(benchmark::State& state) {
  bareLibheifDecode(state, heif_chroma_interleaved_RGBA, heif_channel_interleaved);
}
void BM_DecodeHeic5K_DecodeImage(benchmark::State& state) { timeDecodeImage(state, heicBytes()); }

// The codec's cheapest output, planar RGB (what its YCbCr conversion makes in one pass), and
// nothing after it: the floor for any decode of ours.
void BM_DecodeHeic5K_BareLibheifPlanar(benchmark::State& state) {
  bareLibheifDecode(state, heif_chroma_444, heif_channel_R);
}

// The compose path: the export draws the 5K picture no larger than half its size, so the
// codec decodes at 1/2.
void BM_DecodeJpeg5K_DecodeImageAtHalf(benchmark::State& state) {
  timeDecodeImage(state, jpegBytes(), [](QSize full) { return full / 2; });
}

// ---------------------------------------------------------------------------------------------
// The stages of the 2880 × 1800 RGBA PNG decode on their own: inflating the image data, reversing
// the row filters, and turning the rows into premultiplied ARGB32. Their sum against
// BM_DecodePngRgba2880_DecodeImage shows what the reader adds around them.

struct PngStages {
  int width = 0, height = 0;
  std::vector<uint8_t> zlib;      // the IDAT chunks' data, joined
  std::vector<uint8_t> filtered;  // the inflated rows, each after its filter-type byte
  std::vector<uint8_t> rows;      // the unfiltered rows
};

// Each char goes through uint8_t first, because a signed char of 0x80 or more would spread its
// sign bit over the higher bytes. Bytes 00 00 0B 40 give 2880.
uint32_t bigEndian32(const char* p) {
  return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) |
         uint8_t(p[3]);
}

const PngStages& pngStages() {
  static const PngStages stages = [] {
    PngStages s;
    const QByteArray& png = rgbaPngBytes();
    s.width = int(bigEndian32(png.constData() + 16));
    s.height = int(bigEndian32(png.constData() + 20));
    for (qsizetype at = 8; at + 12 <= png.size();) {
      const uint32_t length = bigEndian32(png.constData() + at);
      if (std::memcmp(png.constData() + at + 4, "IDAT", 4) == 0)
        s.zlib.insert(s.zlib.end(), png.constData() + at + 8, png.constData() + at + 8 + length);
      at += 12 + qsizetype(length);
    }
    const size_t rowBytes = size_t(s.width) * 4;
    s.filtered.resize((rowBytes + 1) * size_t(s.height));
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    libdeflate_zlib_decompress(d, s.zlib.data(), s.zlib.size(), s.filtered.data(), s.filtered.size(), nullptr);
    libdeflate_free_decompressor(d);
    s.rows.resize(rowBytes * size_t(s.height));
    std::vector<uint8_t> zeros(rowBytes, 0);
    for (int y = 0; y < s.height; ++y) {
      const uint8_t* in = s.filtered.data() + size_t(y) * (rowBytes + 1);
      const uint8_t* prior = y ? s.rows.data() + size_t(y - 1) * rowBytes : zeros.data();
      (void)pngRowKernels().unfilter(in[0], in + 1, prior, s.rows.data() + size_t(y) * rowBytes, rowBytes, 4);
    }
    return s;
  }();
  return stages;
}

void BM_PngStage2880_Inflate(benchmark::State& state) {
  const PngStages& s = pngStages();
  // Output buffer and decompressor are set up outside the loop, so only the inflating is timed.
  std::vector<uint8_t> out(s.filtered.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    size_t got = 0;
    if (libdeflate_zlib_decompress(d, s.zlib.data(), s.zlib.size(), out.data(), out.size(), &got) != LIBDEFLATE_SUCCESS) {
      state.SkipWithError("inflate failed");
      // Leaves by break, not return, so that the decompressor is still freed.
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
}

// In pairs of rows, as the reader does.
void BM_PngStage2880_Unfilter(benchmark::State& state) {
  const PngRowKernels& kernels = pngRowKernels();
  const PngStages& s = pngStages();
  const size_t rowBytes = size_t(s.width) * 4;
  std::vector<uint8_t> out(s.rows.size());
  const std::vector<uint8_t> zeros(rowBytes, 0);
  for (auto _ : state) {
    int y = 0;
    for (; y + 1 < s.height; y += 2) {
      const uint8_t* a = s.filtered.data() + size_t(y) * (rowBytes + 1);
      const uint8_t* b = a + rowBytes + 1;
      const uint8_t* prior = y ? out.data() + size_t(y - 1) * rowBytes : zeros.data();
      uint8_t* out0 = out.data() + size_t(y) * rowBytes;
      (void)kernels.unfilterPair(a[0], b[0], a + 1, b + 1, prior, out0, out0 + rowBytes, rowBytes, 4);
    }
    if (y < s.height) {
      const uint8_t* a = s.filtered.data() + size_t(y) * (rowBytes + 1);
      (void)kernels.unfilter(a[0], a + 1, out.data() + size_t(y - 1) * rowBytes, out.data() + size_t(y) * rowBytes,
                             rowBytes, 4);
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_PngStage2880_Convert(benchmark::State& state) {
  const PngRowKernels& kernels = pngRowKernels();
  const PngStages& s = pngStages();
  std::vector<uint32_t> out(size_t(s.width) * size_t(s.height));
  for (auto _ : state) {
    for (int y = 0; y < s.height; ++y)
      kernels.rgbaToPremultipliedArgb(s.rows.data() + size_t(y) * size_t(s.width) * 4,
                                      out.data() + size_t(y) * size_t(s.width), s.width);
    benchmark::DoNotOptimize(out.data());
  }
}

// The pass over libheif's 5K RGBA buffer that makes it the ARGB32 the rest of the system draws.
void BM_HeicStage5K_ToArgb(benchmark::State& state) {
  const PngRowKernels& kernels = pngRowKernels();
  std::vector<uint8_t> rgba(size_t(benchWidth) * benchHeight * 4, 0xff);
  for (auto _ : state) {
    for (int y = 0; y < benchHeight; ++y) {
      uint8_t* row = rgba.data() + size_t(y) * benchWidth * 4;
      kernels.rgbaToArgb(row, reinterpret_cast<uint32_t*>(row), benchWidth);
    }
    benchmark::DoNotOptimize(rgba.data());
  }
}

// The decoder's own pass from libheif's planes to ARGB32 rows, for an opaque 5K picture.
void BM_HeicStage5K_PlanesToArgb(benchmark::State& state) {
  const PngRowKernels& kernels = pngRowKernels();
  const size_t plane = size_t(benchWidth) * benchHeight;
  std::vector<uint8_t> r(plane, 0x40), g(plane, 0x80), b(plane, 0xc0);
  std::vector<uint32_t> out(plane);
  for (auto _ : state) {
    for (int y = 0; y < benchHeight; ++y) {
      const size_t at = size_t(y) * benchWidth;
      kernels.interleavePlanes(b.data() + at, g.data() + at, r.data() + at, nullptr,
                               reinterpret_cast<uint8_t*>(out.data() + at), benchWidth);
    }
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_DecodeJpeg5K_DecodeImageAtHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngStage2880_Inflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngStage2880_Unfilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngStage2880_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeicStage5K_ToArgb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeicStage5K_PlanesToArgb)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_DecodePng5K_BareQtReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePng5K_DecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePngRgba2880_BareQtReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePngRgba2880_DecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg5K_BareQtReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg5K_DecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeHeic5K_BareLibheif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeHeic5K_DecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeHeic5K_BareLibheifPlanar)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vantorel
