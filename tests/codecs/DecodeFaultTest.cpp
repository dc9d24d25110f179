// Files whose data stops short of the picture their header claims: every pixel of a decoded
// image must come from the file (or a transparent canvas), or the file gives no image at all.
// Each case is also decoded twice with the heap filled differently in between, so pixels the
// decoder never wrote would show up as a difference.
#include <gtest/gtest.h>
#include <malloc.h>
#include <tiffio.h>

#include <functional>

#include <QFile>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QPainter>

#include "codecs/ImageDecoder.h"
#include "tests/support/JpegFixtures.h"
#include "tests/support/QtImageCodecs.h"
#include "tests/support/WebpFixtures.h"

namespace vantorel {
namespace {

using namespace webpfixtures;

QByteArray encode(const QImage& image, const char* format, int quality = -1, bool progressive = false) {
  return encodedWithQt(image, format, {.quality = quality, .progressive = progressive});
}

QImage varied(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 3, y * 5, (x * y) & 0xff));
  return image;
}

// An 8-bit run-length bitmap of the given size over a grey palette, with the run data as given.
QByteArray rleBmp(int width, int height, const QByteArray& runs, int compression = 1) {
  const int bits = compression == 2 ? 4 : 8;
  const int colours = 1 << bits;
  const int offset = 14 + 40 + colours * 4;
  QByteArray file("BM");
  appendLittleEndian(file, quint32(offset + runs.size()), 4);
  appendLittleEndian(file, 0, 4);
  appendLittleEndian(file, quint32(offset), 4);
  appendLittleEndian(file, 40, 4);
  appendLittleEndian(file, quint32(width), 4);
  appendLittleEndian(file, quint32(height), 4);
  appendLittleEndian(file, 1, 2);
  appendLittleEndian(file, quint32(bits), 2);
  appendLittleEndian(file, quint32(compression), 4);
  appendLittleEndian(file, quint32(runs.size()), 4);
  appendLittleEndian(file, 2835, 4);
  appendLittleEndian(file, 2835, 4);
  appendLittleEndian(file, quint32(colours), 4);
  appendLittleEndian(file, 0, 4);
  for (int i = 0; i < colours; ++i) appendLittleEndian(file, quint32(i * (255 / (colours - 1))) * 0x010101u, 4);
  return file + runs;
}

// One run of `length` pixels of `index` per row, each row closed by an end-of-row code, then
// the end-of-bitmap code.
QByteArray rows(int count, int length, bool endOfBitmap = true) {
  QByteArray runs;
  for (int y = 0; y < count; ++y) runs.append(char(length)).append(char(y * 9)).append("\0\0", 2);
  if (endOfBitmap) runs.append("\0\1", 2);
  return runs;
}

// The JPEG with the frame header's height and width replaced.
QByteArray withFrameSize(QByteArray jpeg, int width, int height) {
  for (qsizetype at = 2; at + 9 <= jpeg.size(); ++at) {
    const quint8 marker = quint8(jpeg[at + 1]);
    if (quint8(jpeg[at]) == 0xff && (marker == 0xc0 || marker == 0xc2 || marker == 0xc9 || marker == 0xca)) {
      jpeg[at + 5] = char(height >> 8);
      jpeg[at + 6] = char(height & 0xff);
      jpeg[at + 7] = char(width >> 8);
      jpeg[at + 8] = char(width & 0xff);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// A 16-bit grey TIFF whose header claims width × height but whose one strip holds only the
// first row.
QByteArray deepTiffOfOneRow(int width, int height, uint16_t compression) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("claim.tiff"));
  TIFF* tiff = TIFFOpen(path.constData(), "w");
  if (!tiff) return {};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
  std::vector<quint16> row(size_t(width), 0x8000);
  TIFFWriteScanline(tiff, row.data(), 0, 0);
  TIFFClose(tiff);
  QFile file(QString::fromLocal8Bit(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Case {
  const char* name;
  QByteArray bytes;
  std::function<void(const QImage&)> check;  // empty: the file must be refused
};

std::vector<Case> cases() {
  const QByteArray jpeg = encode(varied(96, 64), "jpeg", 90);
  const QByteArray progressive = encode(varied(96, 64), "jpeg", 90, true);
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(qRgb(240, 20, 20));
  const QByteArray redFrame = webpBitstreamChunk(encode(red, "webp", 100));
  const QByteArray animated =
      riffWebp(vp8xChunk(webpAnimation | webpAlpha, 32, 32) + riffChunk("ANIM", QByteArray(6, '\0')) +
               anmfChunk(4, 4, 8, 8, redFrame));
  const QByteArray still = encode(varied(40, 30), "webp", 80);
  const QByteArray deepPng = encode(varied(30, 20).convertToFormat(QImage::Format_RGBA64), "png");
  const QByteArray palettePng = encode(varied(30, 20).convertToFormat(QImage::Format_Indexed8), "png");
  using namespace jpegfixtures;
  const QByteArray greyJpeg = encode(varied(96, 64).convertToFormat(QImage::Format_Grayscale8), "jpeg", 90);
  const QByteArray cmykJpeg = jpegWithLibjpeg(varied(96, 64), {Stored::cmyk});
  const QByteArray arithmetic = jpegWithLibjpeg(varied(96, 64), {Stored::ycbcr, true});
  const QByteArray arithmeticProgressive = jpegWithLibjpeg(varied(96, 64), {Stored::ycbcr, true, true});
  const QByteArray deepTiff = encode(varied(30, 20).convertToFormat(QImage::Format_RGBA64), "tiff");
  const auto decodes = [](QSize size) { return [size](const QImage& image) { EXPECT_EQ(image.size(), size); }; };
  const QByteArray bmp24 = encode(varied(30, 20), "bmp");
  const QByteArray bmp32 = encode(varied(30, 20).convertToFormat(QImage::Format_ARGB32), "bmp");
  return {
      {"bmp", bmp24, decodes({30, 20})},
      {"bmp one row short", bmp24.chopped(92), {}},
      {"bmp one byte short", bmp24.chopped(1), {}},
      {"32-bit bmp one row short", bmp32.chopped(120), {}},
      {"rle8 complete", rleBmp(64, 32, rows(32, 64)), decodes({64, 32})},
      {"rle8 last row full without the end code", rleBmp(64, 32, rows(32, 64, false).chopped(2)), decodes({64, 32})},
      {"rle8 rows ended before their last pixel", rleBmp(64, 32, rows(32, 3)), {}},
      {"rle8 cut inside its runs", rleBmp(64, 32, rows(32, 64).left(10)), {}},
      {"rle8 ending before its last row", rleBmp(64, 32, rows(3, 64)), {}},
      {"rle8 without any end", rleBmp(64, 32, rows(3, 64, false)), {}},
      {"rle8 delta jumping over pixels", rleBmp(64, 32, QByteArray("\0\2\3\3\2\7\0\1", 8)), {}},
      {"rle4 cut inside its runs", rleBmp(64, 32, rows(32, 64).left(6), 2), {}},
      {"rle8 of 1 KB claiming 16384 × 16384", rleBmp(16384, 16384, rows(200, 255)), {}},
      {"jpeg complete", jpeg, decodes({96, 64})},
      {"jpeg frame taller than its data", withFrameSize(jpeg, 96, 400), {}},
      {"jpeg cut, end marker put back", jpeg.left(jpeg.size() / 2) + "\xff\xd9", {}},
      {"baseline jpeg claiming 16384 × 16384", withFrameSize(jpeg, 16384, 16384), {}},
      {"progressive jpeg claiming 16384 × 16384", withFrameSize(progressive, 16384, 16384), {}},
      {"progressive jpeg cut, end marker put back", progressive.left(progressive.size() / 2) + "\xff\xd9", {}},
      {"greyscale jpeg", greyJpeg, decodes({96, 64})},
      {"greyscale jpeg cut, end marker put back", greyJpeg.left(greyJpeg.size() / 2) + "\xff\xd9", {}},
      {"cmyk jpeg", cmykJpeg, decodes({96, 64})},
      {"cmyk jpeg cut, end marker put back", cmykJpeg.left(cmykJpeg.size() / 2) + "\xff\xd9", {}},
      {"arithmetic jpeg", arithmetic, decodes({96, 64})},
      {"arithmetic jpeg cut", arithmetic.left(arithmetic.size() / 2), {}},
      {"progressive arithmetic jpeg cut", arithmeticProgressive.left(arithmeticProgressive.size() / 2), {}},
      {"webp still", still, decodes({40, 30})},
      {"webp still cut", still.left(still.size() - 10), {}},
      {"animated webp, first frame inside a larger canvas", animated,
       [](const QImage& image) {
         ASSERT_EQ(image.size(), QSize(32, 32));
         EXPECT_EQ(image.pixel(0, 0), 0u) << "outside the frame: transparent";
         EXPECT_EQ(image.pixel(31, 31), 0u);
         EXPECT_EQ(image.pixel(8, 8), qRgb(240, 20, 20));
       }},
      {"animated webp cut inside its frame", animated.left(animated.size() - 12), {}},
      {"png", encode(varied(30, 20), "png"), decodes({30, 20})},
      {"16-bit png", deepPng, decodes({30, 20})},
      {"16-bit png cut inside its pixels", deepPng.left(deepPng.size() * 2 / 3), {}},
      {"16-bit png without its end chunk", deepPng.chopped(12), {}},
      {"palette png cut inside its pixels", palettePng.left(palettePng.size() - 30), {}},
      {"tiff", encode(varied(30, 20), "tiff"), decodes({30, 20})},
      {"16-bit tiff", deepTiff, decodes({30, 20})},
      {"16-bit tiff cut inside its pixels", deepTiff.left(deepTiff.size() * 2 / 3), {}},
      {"16-bit tiff of one row claiming 16384 × 16384", deepTiffOfOneRow(16384, 16384, COMPRESSION_NONE), {}},
      {"deflated 16-bit tiff of one row claiming 2048 × 2048", deepTiffOfOneRow(2048, 2048, COMPRESSION_ADOBE_DEFLATE), {}},
  };
}

TEST(DecodeFault, PicturesTheDataCannotFillAreRefused) {
  for (const Case& c : cases()) {
    const auto image = decodeImage(c.bytes);
    ASSERT_EQ(image.has_value(), bool(c.check)) << c.name;
    if (image) c.check(*image);
  }
}

// Turning Qt's JPEG warnings off (as a user's logging rules may) changes nothing: a cut-off file
// is told by the codec itself, not by what it says.
TEST(DecodeFault, JpegTruncationDoesNotDependOnMessages) {
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg.warning=false"));
  for (const Case& c : cases()) {
    if (!QByteArray(c.name).contains("jpeg")) continue;
    EXPECT_EQ(decodeImage(c.bytes).has_value(), bool(c.check)) << c.name;
  }
  QLoggingCategory::setFilterRules(QString());
}

// glibc fills each new allocation with the perturb byte's complement: memory a decoder
// allocates and never writes then differs between the two runs. Only allocations past the
// per-thread cache (above about 1 KB) are filled, so every fixture's pixels are larger.
TEST(DecodeFault, TheSameFileGivesTheSamePixelsWhateverWasInMemoryBefore) {
  for (const Case& c : cases()) {
    std::optional<QImage> first, second;
    mallopt(M_PERTURB, 0x5a);
    first = decodeImage(c.bytes);
    mallopt(M_PERTURB, 0xa5);
    second = decodeImage(c.bytes);
    mallopt(M_PERTURB, 0);
    ASSERT_EQ(first.has_value(), second.has_value()) << c.name;
    if (first) {
      EXPECT_TRUE(*first == *second) << c.name;
    }
  }
}

}  // namespace
}  // namespace vantorel
