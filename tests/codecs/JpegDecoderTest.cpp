// JPEGs through libjpeg-turbo directly: at full size the very pixels of Qt's reader; reduced
// by the codec only as far as the largest draw allows, with the orientation taken into account.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <QColorSpace>
#include <QPainter>

#include "composition/ExportRendering.h"
#include "codecs/ImageDecoder.h"
#include "codecs/JpegDecoder.h"
#include "tests/support/JpegFixtures.h"
#include "tests/support/QtImageCodecs.h"

namespace vantorel {
namespace {

QByteArray encodeJpeg(const QImage& image, int quality = 92) { return encodedWithQt(image, "jpeg", {.quality = quality}); }

// A big-endian EXIF block with one orientation entry, in an APP1 segment after the SOI marker.
QByteArray withOrientation(const QByteArray& jpeg, int orientation) {
  QByteArray payload("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25);
  payload.append(char(orientation)).append(QByteArray(6, '\0'));
  QByteArray segment("\xff\xe1", 2);
  segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// Text-like detail and smooth gradients, where a different transform or upsampling would show.
QImage detailedPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient ramp(0, 0, width, height);
  ramp.setColorAt(0, QColor(30, 60, 160));
  ramp.setColorAt(1, QColor(240, 170, 60));
  painter.fillRect(image.rect(), ramp);
  std::mt19937 random(5);
  for (int i = 0; i < 300; ++i)
    painter.fillRect(int(random() % width), int(random() % height), 1 + int(random() % 9), 2,
                     QColor::fromRgb(random() & 0xffffff));
  return image;
}

TEST(JpegDecoder, FullSizeGivesQtsPixels) {
  QImage p3 = detailedPicture(97, 61);  // sides that are no multiple of the 16-pixel blocks
  p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const QByteArray plain = encodeJpeg(detailedPicture(97, 61));
  const QImage grey = detailedPicture(97, 61).convertToFormat(QImage::Format_Grayscale8);
  using namespace jpegfixtures;
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"plain", plain},
      {"Display P3 profile", encodeJpeg(p3)},
      {"turned a quarter", withOrientation(plain, 6)},
      {"mirrored and turned", withOrientation(plain, 7)},
      {"greyscale", encodeJpeg(grey)},
      {"greyscale turned a quarter", withOrientation(encodeJpeg(grey), 8)},
      {"greyscale progressive", jpegWithLibjpeg(grey, {Stored::grey, false, true})},
      {"cmyk", jpegWithLibjpeg(detailedPicture(97, 61), {Stored::cmyk})},
      {"ycck", jpegWithLibjpeg(detailedPicture(97, 61), {Stored::ycck})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = decodedByQt(c.bytes, "jpeg");
    const auto got = decodeImage(c.bytes);
    ASSERT_TRUE(expected && got);
    ASSERT_EQ(got->size(), QByteArray(c.name).contains("turned") ? QSize(61, 97) : QSize(97, 61));
    ASSERT_EQ(got->size(), expected->size());
    EXPECT_EQ(got->format(), QImage::Format_ARGB32_Premultiplied);
    int differing = 0;
    for (int y = 0; y < got->height(); ++y)
      for (int x = 0; x < got->width(); ++x) differing += got->pixel(x, y) != expected->pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// Arithmetic coding is lossless over the same coefficients: the pixels are the Huffman file's.
TEST(JpegDecoder, ArithmeticCodingGivesTheHuffmanFilesPixels) {
  using namespace jpegfixtures;
  const QImage picture = detailedPicture(97, 61);
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "sequential");
    const auto huffman = decodeImage(jpegWithLibjpeg(picture, {Stored::ycbcr, false, progressive}));
    const auto arithmetic = decodeImage(jpegWithLibjpeg(picture, {Stored::ycbcr, true, progressive}));
    ASSERT_TRUE(huffman && arithmetic);
    EXPECT_TRUE(*huffman == *arithmetic);
  }
}

TEST(JpegDecoder, ReductionStaysAtLeastTheDrawnSize) {
  const struct {
    QSize size, drawn;
    int reduction;
  } cases[] = {
      {{5120, 2880}, {2000, 1125}, 2}, {{5120, 2880}, {2561, 1000}, 1}, {{801, 601}, {101, 76}, 8},
      {{801, 601}, {101, 77}, 4},      {{800, 500}, {0, 0}, 1},         {{64, 64}, {1, 1}, 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(jpegReductionFor(c.size, c.drawn), c.reduction) << c.size.width() << " drawn at " << c.drawn.width();

  // 800 × 400 turned a quarter is 400 × 800 upright; drawn at most 90 × 190 it decodes at a
  // quarter, 100 × 200, and never below the drawn size on either side.
  const QByteArray jpeg = withOrientation(encodeJpeg(detailedPicture(800, 400)), 6);
  QSize askedFor;
  const auto reduced = decodeImage(jpeg, [&](QSize full) {
    askedFor = full;
    return QSize(90, 190);
  });
  ASSERT_TRUE(reduced);
  EXPECT_EQ(askedFor, QSize(400, 800));
  EXPECT_EQ(reduced->size(), QSize(100, 200));
  const auto full = decodeImage(jpeg);
  ASSERT_TRUE(full);
  // The reduced picture is the full one averaged down: same orientation, same colours.
  const QImage averaged = full->scaled(reduced->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double error = 0;
  for (int y = 0; y < averaged.height(); ++y)
    for (int x = 0; x < averaged.width(); ++x) {
      const QColor a = averaged.pixelColor(x, y), b = reduced->pixelColor(x, y);
      error += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
  EXPECT_LT(error / (3.0 * averaged.width() * averaged.height()), 6.0);
}

TEST(JpegDecoder, ComposerDecodeMakesTheSameExportPicture) {
  // What vantorel-compose asks for: the picture as large as the export draws it.
  const QByteArray jpeg = encodeJpeg(detailedPicture(4800, 3000), 90);
  const CaptureSettings settings;
  const auto reduced = decodeImage(jpeg, [&](QSize full) {
    return screenshotPixelsInCanvas(full, settings, exportCanvasSize, 1.0);
  });
  const auto full = decodeImage(jpeg);
  ASSERT_TRUE(reduced && full);
  EXPECT_EQ(reduced->size(), QSize(2400, 1500));
  const QSize drawn = screenshotPixelsInCanvas(full->size(), settings, exportCanvasSize, 1.0);
  EXPECT_GE(reduced->width(), drawn.width());
  EXPECT_GE(reduced->height(), drawn.height());
  const QImage a = renderExportImage(*reduced, settings, 4), b = renderExportImage(*full, settings, 4);
  ASSERT_EQ(a.size(), b.size());
  double error = 0;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      error += d;
      worst = std::max(worst, d);
    }
  EXPECT_LT(error / (double(a.width()) * a.height()), 0.5);
  EXPECT_LT(worst, 64);
}

}  // namespace
}  // namespace vantorel
