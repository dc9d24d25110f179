#include <gtest/gtest.h>
#include <png.h>

#include <QImage>
#include <QRandomGenerator>
#include <cstring>
#include <functional>
#include <vector>

#include "raster/Dither.h"
#include "codecs/PngEncoder.h"

namespace vantorel {
namespace {

// Smooth gradients with a noisy stripe, so the deflate stream mixes coded blocks with blocks
// stored verbatim, and a band can end with either.
QImage opaquePicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const bool noisy = (y / 37) % 3 == 1;
      row[x] = noisy ? (0xff000000u | random.bounded(0x1000000u)) : qRgb(x * 255 / width, y * 255 / height, (x + y) % 256);
    }
  }
  return image;
}

// A diagonal ramp dithered by column, as the backdrop's margins are: its bands take the Up filter
// row after row, which sends them to the deeper deflate search; top rows can be left busy.
QImage ditheredRamp(int width, int height, int busyRows = 0) {
  QImage image = opaquePicture(width, height);
  for (int y = busyRows; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const float r = 40 + x * 0.031f + y * 0.094f, g = 90 + x * 0.017f - y * 0.046f, b = 220 - x * 0.011f - y * 0.104f;
      row[x] = qRgb(ditheredLevel(r, x, y), ditheredLevel(g, x, y), ditheredLevel(b, x, y));
    }
  }
  return image;
}

// Valid premultiplied pixels of every alpha, a third of them fully transparent.
QImage translucentPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  QRandomGenerator random(11);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int a = (x + y) % 3 == 0 ? 0 : int(random.bounded(256));
      row[x] = qRgba(int(random.bounded(a + 1)), int(random.bounded(a + 1)), int(random.bounded(a + 1)), a);
    }
  }
  return image;
}

// The file read back by libpng's strict reader, which checks every CRC and the zlib checksum.
QImage readWithLibpng(const QByteArray& bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.constData(), std::size_t(bytes.size()))) return {};
  png.format = PNG_FORMAT_BGRA;  // the byte order of a little-endian ARGB32 word
  QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
  if (!png_image_finish_read(&png, nullptr, image.bits(), int(image.bytesPerLine()), nullptr)) {
    png_image_free(&png);
    return {};
  }
  return image;
}

struct RoundTripCase {
  const char* name;
  std::function<QImage()> make;
};

class PngEncoderRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Qt's reader and libpng agree with the source, pixel for pixel, whatever the thread count: the
// unpremultiplied file premultiplies back to exactly the source, and opaque and transparent
// pixels come out exact.
TEST_P(PngEncoderRoundTrip, DecodesBackToTheSourceWithOneOrFourThreads) {
  const QImage source = GetParam().make();
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    const auto bytes = encodePng(source, threads);
    ASSERT_TRUE(bytes.has_value());

    const QImage byQt = QImage::fromData(*bytes, "PNG");
    ASSERT_FALSE(byQt.isNull());
    EXPECT_EQ(byQt.size(), source.size());
    EXPECT_TRUE(byQt.hasAlphaChannel());
    EXPECT_EQ(byQt.convertToFormat(QImage::Format_ARGB32_Premultiplied), source);

    const QImage byLibpng = readWithLibpng(*bytes);
    ASSERT_FALSE(byLibpng.isNull());
    EXPECT_EQ(byLibpng, byQt.convertToFormat(QImage::Format_ARGB32));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PngEncoderRoundTrip,
    testing::Values(RoundTripCase{"OnePixel", [] { return translucentPicture(1, 1); }},
                    RoundTripCase{"OddWidthTranslucent", [] { return translucentPicture(37, 19); }},
                    // Large enough to be split into four bands.
                    RoundTripCase{"OpaqueInBands", [] { return opaquePicture(517, 600); }},
                    RoundTripCase{"TranslucentInBands", [] { return translucentPicture(333, 1001); }},
                    RoundTripCase{"DitheredRampInBands", [] { return ditheredRamp(700, 1400); }},
                    RoundTripCase{"FullyTransparentInBands",
                                  [] {
                                    QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
                                    image.fill(Qt::transparent);
                                    return image;
                                  }},
                    RoundTripCase{"TallOneColumn", [] { return opaquePicture(1, 70001); }}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Where a band's deflate data ends within its last byte decides how the next band is joined on;
// a spread of sizes and contents lands on every bit position.
TEST(PngEncoder, JoinsBandsWhereverTheirLastBitFalls) {
  for (int variant = 0; variant < 16; ++variant) {
    SCOPED_TRACE(variant);
    QImage source = variant % 2 ? opaquePicture(64 + variant, 2100 + 53 * variant)
                                : translucentPicture(64 + variant, 2100 + 53 * variant);
    const auto bytes = encodePng(source, 3);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(QImage::fromData(*bytes, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied), source);
  }
}

// The deflate bands, and how hard each is searched, are fixed by the picture alone, so every
// thread count writes the same file.
TEST(PngEncoder, WritesTheSameBytesWhateverTheThreadCount) {
  const QImage source = ditheredRamp(1201, 1488, 700);
  const auto one = encodePng(source, 1);
  ASSERT_TRUE(one.has_value());
  for (int threads : {2, 3, 4, 7, 16, 64}) {
    SCOPED_TRACE(threads);
    const auto bytes = encodePng(source, threads);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(*bytes == *one);
  }
}

TEST(PngEncoder, StraightAlphaIsWrittenUnchangedAndOtherFormatsAreConverted) {
  QImage straight(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) straight.setPixel(x, y, qRgba(250, 7 * x, 40 * y, 10 + 50 * x));
  const QImage opaque = opaquePicture(29, 17);

  const std::vector<std::pair<QImage, QImage>> cases = {
      {straight, straight},  // straight colour under low alpha must not be rounded through premultiplying
      {straight.convertToFormat(QImage::Format_RGBA8888), straight},
      {opaque.convertToFormat(QImage::Format_RGB32), opaque.convertToFormat(QImage::Format_ARGB32)},
      {opaque.convertToFormat(QImage::Format_RGB888), opaque.convertToFormat(QImage::Format_ARGB32)},
      {opaque.convertToFormat(QImage::Format_Grayscale8),
       opaque.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32)},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(int(input.format()));
    const auto bytes = encodePng(input, 2);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(readWithLibpng(*bytes), expected);
  }
}

TEST(PngEncoder, WritesPixelsNotPointsForAHighDensityImage) {
  QImage image = opaquePicture(40, 30);
  image.setDevicePixelRatio(2);
  const auto bytes = encodePng(image, 1);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(QImage::fromData(*bytes, "PNG").size(), QSize(40, 30));
}

TEST(PngEncoder, GivesNothingForANullImage) {
  EXPECT_FALSE(encodePng(QImage(), 1).has_value());
  EXPECT_FALSE(encodePng(QImage(), 4).has_value());
}

}  // namespace
}  // namespace vantorel
