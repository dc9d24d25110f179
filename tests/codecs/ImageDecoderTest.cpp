// Decoding of every accepted format from real encoded bytes made here: orientation, colour
// conversion, deep and grey pixels, damaged input and oversized headers.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include "codecs/DecodePeak.h"
#include "codecs/ImageDecoder.h"
#include "tests/support/HeifSamples.h"
#include "tests/support/QtImageCodecs.h"
#include "tests/support/WebpFixtures.h"

namespace vantorel {
namespace {

// Quadrants of distinct colours, so that any rotation or mirroring shows.
const QColor topLeftColor(220, 30, 30);
const QColor topRightColor(30, 200, 40);
const QColor bottomLeftColor(30, 40, 210);
const QColor bottomRightColor(250, 250, 250);

QImage quadrants(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height / 2, topLeftColor);
  painter.fillRect(width / 2, 0, width - width / 2, height / 2, topRightColor);
  painter.fillRect(0, height / 2, width / 2, height - height / 2, bottomLeftColor);
  painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, bottomRightColor);
  return image;
}

QByteArray encodeWithQt(const QImage& image, const char* format, int quality = -1) {
  return encodedWithQt(image, format, {.quality = quality});
}

::testing::AssertionResult pixelNear(const QImage& image, int x, int y, QColor expected, int tolerance) {
  const QColor got = image.pixelColor(x, y);
  const int worst = std::max({std::abs(got.red() - expected.red()), std::abs(got.green() - expected.green()),
                              std::abs(got.blue() - expected.blue()), std::abs(got.alpha() - expected.alpha())});
  if (worst <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                       << got.name(QColor::HexArgb).toStdString() << ", expected "
                                       << expected.name(QColor::HexArgb).toStdString();
}

// Samples the middle of each quadrant of an upright picture.
void expectUprightQuadrants(const QImage& image, int tolerance) {
  const int w = image.width(), h = image.height();
  EXPECT_TRUE(pixelNear(image, w / 4, h / 4, topLeftColor, tolerance));
  EXPECT_TRUE(pixelNear(image, 3 * w / 4, h / 4, topRightColor, tolerance));
  EXPECT_TRUE(pixelNear(image, w / 4, 3 * h / 4, bottomLeftColor, tolerance));
  EXPECT_TRUE(pixelNear(image, 3 * w / 4, 3 * h / 4, bottomRightColor, tolerance));
}

// The quadrants after a quarter turn clockwise (EXIF orientation 6).
void expectQuarterTurnedQuadrants(const QImage& image, int tolerance) {
  const int w = image.width(), h = image.height();
  EXPECT_TRUE(pixelNear(image, 3 * w / 4, h / 4, topLeftColor, tolerance));
  EXPECT_TRUE(pixelNear(image, 3 * w / 4, 3 * h / 4, topRightColor, tolerance));
  EXPECT_TRUE(pixelNear(image, w / 4, h / 4, bottomLeftColor, tolerance));
  EXPECT_TRUE(pixelNear(image, w / 4, 3 * h / 4, bottomRightColor, tolerance));
}

void appendBigEndian32(QByteArray& out, quint32 value) {
  char raw[4];
  qToBigEndian(value, raw);
  out.append(raw, 4);
}

void appendLittleEndian16(QByteArray& out, quint16 value) {
  char raw[2];
  qToLittleEndian(value, raw);
  out.append(raw, 2);
}

void appendLittleEndian32(QByteArray& out, quint32 value) {
  char raw[4];
  qToLittleEndian(value, raw);
  out.append(raw, 4);
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
  QByteArray chunk;
  appendBigEndian32(chunk, quint32(data.size()));
  const QByteArray typed = QByteArray(type, 4) + data;
  chunk += typed;
  // CRC-32 over type and data, as PNG requires.
  quint32 crc = 0xffffffffu;
  for (unsigned char byte : typed) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  appendBigEndian32(chunk, crc ^ 0xffffffffu);
  return chunk;
}

// A 1-bit greyscale PNG, all white; its IDAT is tiny whatever the size, so headers can claim
// any size and a genuinely huge picture stays cheap to store.
QByteArray blankPng(quint32 width, quint32 height, bool withPixels) {
  QByteArray header;
  appendBigEndian32(header, width);
  appendBigEndian32(header, height);
  header.append("\x01\x00\x00\x00\x00", 5);  // bit depth 1, greyscale, deflate, no filter, no interlace
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png += pngChunk("IHDR", header);
  if (withPixels) {
    const qsizetype rowBytes = 1 + (qsizetype(width) + 7) / 8;
    QByteArray rows(rowBytes * qsizetype(height), char(0xff));
    for (qsizetype row = 0; row < qsizetype(height); ++row) rows[row * rowBytes] = 0;  // filter: none
    // qCompress gives a zlib stream behind a four-byte length.
    png += pngChunk("IDAT", qCompress(rows, 1).mid(4));
  } else {
    png += pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  }
  png += pngChunk("IEND", {});
  return png;
}

// A GIF whose frames are each filled with one colour. With 8-bit LZW codes and a clear code
// every 64 pixels, every code is one byte and the code width never changes.
QByteArray solidGif(int width, int height, const std::vector<QColor>& frames) {
  QByteArray gif("GIF89a");
  appendLittleEndian16(gif, quint16(width));
  appendLittleEndian16(gif, quint16(height));
  gif.append(char(0xf6)).append('\0').append('\0');  // 128-entry global colour table
  for (int i = 0; i < 128; ++i) {
    const QColor color = i < int(frames.size()) ? frames[size_t(i)] : QColor(Qt::black);
    gif.append(char(color.red())).append(char(color.green())).append(char(color.blue()));
  }
  for (size_t frame = 0; frame < frames.size(); ++frame) {
    gif.append("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);  // graphic control: 100 ms, no transparency
    gif.append(char(0x2c));
    appendLittleEndian16(gif, 0);
    appendLittleEndian16(gif, 0);
    appendLittleEndian16(gif, quint16(width));
    appendLittleEndian16(gif, quint16(height));
    gif.append('\0');
    gif.append(char(7));  // LZW minimum code size: clear = 128, end = 129
    QByteArray codes;
    for (int pixel = 0; pixel < width * height; ++pixel) {
      if (pixel % 64 == 0) codes.append(char(128));
      codes.append(char(frame));
    }
    codes.append(char(129));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
      const QByteArray block = codes.mid(at, 255);
      gif.append(char(block.size())).append(block);
    }
    gif.append('\0');
  }
  gif.append(char(0x3b));
  return gif;
}

// Inserts an EXIF APP1 segment with one orientation tag right after the JPEG's SOI marker.
// A big-endian TIFF block whose one entry is the orientation tag, as EXIF carries it.
QByteArray exifBlock(quint16 orientation) {
  QByteArray tiff("MM\0*", 4);
  appendBigEndian32(tiff, 8);          // first IFD offset
  tiff.append("\x00\x01", 2);          // one entry
  tiff.append("\x01\x12\x00\x03", 4);  // tag 0x0112 orientation, type SHORT
  appendBigEndian32(tiff, 1);          // count
  tiff.append(char(orientation >> 8)).append(char(orientation & 0xff)).append("\0\0", 2);
  appendBigEndian32(tiff, 0);  // no next IFD
  return tiff;
}

QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation) {
  const QByteArray payload = QByteArray("Exif\0\0", 6) + exifBlock(orientation);
  QByteArray segment("\xff\xe1", 2);
  const quint16 length = quint16(payload.size() + 2);
  segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// Near-lossless samples from libheif's own encoders; nothing when this machine has none.
std::optional<QByteArray> encodeHeif(const QImage& source, heif_compression_format format, heif_orientation orientation,
                                     const QByteArray& icc = {},
                                     heif_color_primaries nclxPrimaries = heif_color_primaries_unspecified) {
  return encodeHeifSample(source, format, {orientation, icc, nclxPrimaries});
}

void expectDecodedFormat(const std::optional<QImage>& image) {
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(image->colorSpace(), QColorSpace(QColorSpace::SRgb));
}

TEST(ImageDecoder, DecodesEachQtFormatFromItsBytes) {
  const QImage source = quadrants(64, 48);
  const struct {
    const char* name;
    std::function<QByteArray()> bytes;
    int tolerance;
  } cases[] = {
      {"png", [&] { return encodeWithQt(source, "png"); }, 0},
      {"jpeg", [&] { return encodeWithQt(source, "jpeg", 95); }, 12},
      {"jpeg with bytes after its end", [&] { return encodeWithQt(source, "jpeg", 95) + "trailing"; }, 12},
      {"bmp", [&] { return encodeWithQt(source, "bmp"); }, 0},
      {"tiff", [&] { return encodeWithQt(source, "tiff"); }, 0},
      {"webp lossless", [&] { return encodeWithQt(source, "webp", 100); }, 0},
      {"webp lossy", [&] { return encodeWithQt(source, "webp", 90); }, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = decodeImage(c.bytes());
    expectDecodedFormat(image);
    if (!image) continue;
    EXPECT_EQ(image->size(), source.size());
    expectUprightQuadrants(*image, c.tolerance);
  }
}

TEST(ImageDecoder, AnimatedGifGivesItsFirstFrame) {
  const auto image = decodeImage(solidGif(20, 10, {QColor(200, 0, 0), QColor(0, 0, 200)}));
  expectDecodedFormat(image);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(20, 10));
  EXPECT_TRUE(pixelNear(*image, 0, 0, QColor(200, 0, 0), 0));
  EXPECT_TRUE(pixelNear(*image, 19, 9, QColor(200, 0, 0), 0));
}

TEST(ImageDecoder, JpegExifOrientationIsApplied) {
  const QByteArray jpeg = withExifOrientation(encodeWithQt(quadrants(64, 32), "jpeg", 95), 6);
  const auto image = decodeImage(jpeg);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(32, 64));
  expectQuarterTurnedQuadrants(*image, 12);
}

// The PNG with an eXIf chunk right after its header, where writers put it.
QByteArray withPngExif(const QByteArray& png, quint16 orientation) {
  return png.left(33) + pngChunk("eXIf", exifBlock(orientation)) + png.mid(33);
}

// The same orientation tag in a JPEG, a PNG and a WebP gives the same upright picture: the
// JPEG path is Qt's own, so it is the reference for all eight values.
TEST(ImageDecoder, ExifOrientationInPngAndWebpMatchesJpeg) {
  using namespace webpfixtures;
  const QImage source = quadrants(64, 32);
  const QByteArray jpeg = encodeWithQt(source, "jpeg", 95);
  // The kinds of PNG take different decode paths (8-bit RGB and RGBA a fast one, palette and
  // 16-bit Qt's reader); each must honour the tag.
  const QByteArray png = encodeWithQt(source, "png");
  const QByteArray rgbaPng = encodeWithQt(source.convertToFormat(QImage::Format_ARGB32), "png");
  const QByteArray palettePng = encodeWithQt(source.convertToFormat(QImage::Format_Indexed8), "png");
  const QByteArray deepPng = encodeWithQt(source.convertToFormat(QImage::Format_RGBA64), "png");
  const QByteArray frame = webpBitstreamChunk(encodeWithQt(source, "webp", 100));
  for (quint16 orientation = 1; orientation <= 8; ++orientation) {
    const auto reference = decodeImage(withExifOrientation(jpeg, orientation));
    ASSERT_TRUE(reference);
    const struct {
      const char* name;
      QByteArray bytes;
    } cases[] = {
        {"png", withPngExif(png, orientation)},
        {"rgba png", withPngExif(rgbaPng, orientation)},
        {"palette png", withPngExif(palettePng, orientation)},
        {"16-bit png", withPngExif(deepPng, orientation)},
        {"webp", riffWebp(vp8xChunk(webpExif | webpAlpha, 64, 32) + frame + riffChunk("EXIF", exifBlock(orientation)))},
    };
    for (const auto& c : cases) {
      const auto image = decodeImage(c.bytes);
      ASSERT_TRUE(image) << c.name << " " << orientation;
      ASSERT_EQ(image->size(), reference->size()) << c.name << " " << orientation;
      for (const QPoint at : {QPoint(1, 1), QPoint(image->width() - 2, 1), QPoint(1, image->height() - 2),
                              QPoint(image->width() - 2, image->height() - 2)})
        EXPECT_TRUE(pixelNear(*image, at.x(), at.y(), reference->pixelColor(at), 24)) << c.name << " " << orientation;
    }
  }
}

TEST(ImageDecoder, HeifFamilyDecodesWithItsOrientation) {
  const struct {
    const char* name;
    heif_compression_format format;
  } cases[] = {{"heic", heif_compression_HEVC}, {"avif", heif_compression_AV1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = encodeHeif(quadrants(64, 32), c.format, heif_orientation_rotate_90_cw);
    if (!bytes) {
      ADD_FAILURE() << "no encoder here for " << c.name;
      continue;
    }
    const auto image = decodeImage(*bytes);
    expectDecodedFormat(image);
    if (!image) continue;
    EXPECT_EQ(image->size(), QSize(32, 64));
    expectQuarterTurnedQuadrants(*image, 16);
  }
}

TEST(ImageDecoder, DeepAndGreyPixelsAndTransparency) {
  QImage deep(8, 8, QImage::Format_RGBA64);
  deep.fill(QColor::fromRgba64(0x8080, 0x4040, 0xc0c0, 0xffff));
  QImage grey(8, 8, QImage::Format_Grayscale8);
  grey.fill(100);
  QImage deepGrey(8, 8, QImage::Format_Grayscale16);
  deepGrey.fill(QColor::fromRgba64(0x3333, 0x3333, 0x3333));
  QImage translucent(8, 8, QImage::Format_ARGB32);
  translucent.fill(QColor(255, 0, 0, 128));
  const struct {
    const char* name;
    QImage source;
    QColor expected;
  } cases[] = {
      {"16-bit RGBA", deep, QColor(128, 64, 192)},
      {"8-bit grey", grey, QColor(100, 100, 100)},
      {"16-bit grey", deepGrey, QColor(51, 51, 51)},
      {"half-transparent red", translucent, QColor(255, 0, 0, 128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = decodeImage(encodeWithQt(c.source, "png"));
    expectDecodedFormat(image);
    if (!image) continue;
    EXPECT_TRUE(pixelNear(*image, 3, 3, c.expected, 1));
  }
  // Premultiplied storage: half-transparent full red is stored as red 128 (or 127).
  const auto image = decodeImage(encodeWithQt(translucent, "png"));
  ASSERT_TRUE(image);
  EXPECT_NEAR(qRed(image->pixel(0, 0)), 128, 1);
  EXPECT_EQ(qAlpha(image->pixel(0, 0)), 128);
}

TEST(ImageDecoder, TaggedColourSpacesAreConvertedToSrgb) {
  // Display P3 (200, 100, 50) in sRGB, by the published P3-to-sRGB matrix: (215, 92, 31).
  const QColor p3Color(200, 100, 50);
  const QColor inSrgb(215, 92, 31);
  QImage p3(16, 16, QImage::Format_RGB32);
  p3.fill(p3Color);
  p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  QImage untagged = p3;
  untagged.setColorSpace(QColorSpace());

  const struct {
    const char* name;
    std::optional<QByteArray> bytes;
    int tolerance;
  } cases[] = {
      {"png with ICC", encodeWithQt(p3, "png"), 2},
      {"jpeg with ICC", encodeWithQt(p3, "jpeg", 98), 4},
      {"heic with ICC", encodeHeif(untagged, heif_compression_HEVC, heif_orientation_normal, icc), 5},
      {"heic with nclx",
       encodeHeif(untagged, heif_compression_HEVC, heif_orientation_normal, {}, heif_color_primaries_SMPTE_EG_432_1),
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.bytes.has_value());
    const auto image = decodeImage(*c.bytes);
    expectDecodedFormat(image);
    if (!image) continue;
    EXPECT_TRUE(pixelNear(*image, 8, 8, inSrgb, c.tolerance));
  }
}

TEST(ImageDecoder, DamagedAndForeignBytesGiveNothing) {
  // Varied content, so that a cut anywhere falls inside real pixel data.
  QImage varied(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) varied.setPixel(x, y, qRgb(x, y, (x * y) & 0xff));
  const QByteArray png = encodeWithQt(varied, "png");
  const QByteArray jpeg = encodeWithQt(varied, "jpeg", 90);
  const QByteArray bmp = encodeWithQt(varied, "bmp");
  const QByteArray gif = solidGif(20, 10, {Qt::red});
  const auto heic = encodeHeif(quadrants(64, 32), heif_compression_HEVC, heif_orientation_normal);
  ASSERT_TRUE(heic);
  QByteArray scrambledPng = png;
  for (qsizetype i = 60; i < scrambledPng.size() - 20; i += 7) scrambledPng[i] = char(scrambledPng[i] ^ 0x5a);
  QByteArray noise(4096, '\0');
  for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);

  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"text", "this is not an image, only words in a file named .png"},
      {"noise", noise},
      {"png signature only", png.left(8)},
      {"png cut in half", png.left(png.size() / 2)},
      {"png with scrambled data", scrambledPng},
      {"jpeg header only", jpeg.left(200)},
      {"jpeg cut in half", jpeg.left(jpeg.size() / 2)},
      {"jpeg missing only its end marker", jpeg.left(jpeg.size() - 2)},
      {"bmp missing its last rows", bmp.left(bmp.size() - 2048)},
      {"gif cut short", gif.left(gif.size() - 8)},
      {"gif header only", gif.left(13)},
      {"bmp signature and noise", QByteArray("BM") + noise},
      {"tiff signature and noise", QByteArray("II*\0", 4) + noise},
      {"webp signature only", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)},
      {"heic cut in half", heic->left(heic->size() / 2)},
      {"heic file-type box only", heic->left(32)},
      {"foreign ftyp box", QByteArray("\0\0\0\x18"
                                      "ftypisom\0\0\0\0isommp41",
                                      24) +
                               noise},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(decodeImage(c.bytes).has_value()) << c.name;
  }
}

TEST(ImageDecoder, HeadersClaimingTooManyPixelsAreRefused) {
  QByteArray bmp("BM");
  appendLittleEndian32(bmp, 54);  // file size (a lie, as in a bomb)
  appendLittleEndian32(bmp, 0);
  appendLittleEndian32(bmp, 54);  // pixel data offset
  appendLittleEndian32(bmp, 40);  // BITMAPINFOHEADER
  appendLittleEndian32(bmp, 40000);
  appendLittleEndian32(bmp, 40000);
  appendLittleEndian16(bmp, 1);
  appendLittleEndian16(bmp, 24);
  bmp.append(QByteArray(24, '\0'));

  // A real HEIC whose image-size boxes are rewritten to claim 100000 × 100000.
  auto heic = encodeHeif(quadrants(64, 32), heif_compression_HEVC, heif_orientation_normal);
  ASSERT_TRUE(heic);
  for (qsizetype at = heic->indexOf("ispe"); at >= 0; at = heic->indexOf("ispe", at + 4)) {
    QByteArray size;
    appendBigEndian32(size, 100000);
    appendBigEndian32(size, 100000);
    heic->replace(at + 8, 8, size);
  }

  // Qt's GIF reader reports the frame's size but allocates the logical screen's.
  QByteArray wideGifScreen = solidGif(1, 1, {Qt::red});
  wideGifScreen.replace(6, 2, QByteArray("\x20\x4e", 2));  // 20000 pixels wide
  QByteArray wideGifFrame = solidGif(1, 1, {Qt::red});
  const qsizetype frameLeft = 13 + 3 * 128 + 8 + 1;  // header, colour table, graphic control, introducer
  wideGifFrame.replace(frameLeft, 2, QByteArray("\xff\xff", 2));

  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"gif screen 20000 wide", wideGifScreen},
      {"gif frame placed beyond the limit", wideGifFrame},
      {"png 100000 x 100000", blankPng(100000, 100000, false)},
      {"png one pixel too wide", blankPng(maxDecodedImageSide + 1, 1, false)},
      {"png one pixel too tall", blankPng(1, maxDecodedImageSide + 1, false)},
      {"bmp 40000 x 40000", bmp},
      {"heic 100000 x 100000", *heic},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(decodeImage(c.bytes).has_value()) << c.name;
  }
}

TEST(ImageDecoder, LargestAcceptedPictureStillLoads) {
  const auto image = decodeImage(blankPng(maxDecodedImageSide, maxDecodedImageSide, true));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), QSize(maxDecodedImageSide, maxDecodedImageSide));
  EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(image->pixel(maxDecodedImageSide - 1, maxDecodedImageSide - 1), qRgb(255, 255, 255));
}

TEST(ImageDecoder, LoadImageGoesByContentNotByName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  const auto png = loadImage(write("really-a-png.jpg", encodeWithQt(quadrants(10, 6), "png")));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->size(), QSize(10, 6));
  EXPECT_FALSE(loadImage(write("words.png", "not an image")));
  EXPECT_FALSE(loadImage(dir.filePath("missing.png")));
  EXPECT_FALSE(loadImage(dir.path()));
}

// The header alone tells the peak (decoded pixels and their premultiplied copy, 8 bytes a pixel,
// and a progressive JPEG's coefficients: 128 bytes per 8 × 8 block of each component, here Y at
// full size and two chroma planes at half), whichever format; a header that gives no size, or
// too large a one, tells nothing.
TEST(ImageDecoder, PeakBytesComeFromTheHeader) {
  const QImage source = quadrants(64, 48);
  const QByteArray progressive = encodedWithQt(source, "jpeg", {.progressive = true});
  QByteArray jpegWithoutFrame = encodeWithQt(source, "jpeg", 90);
  jpegWithoutFrame.truncate(jpegWithoutFrame.indexOf("\xff\xc0"));
  const struct {
    const char* name;
    QByteArray bytes;
    std::optional<qint64> peak;
  } cases[] = {
      {"png", encodeWithQt(source, "png"), 64 * 48 * 8},
      {"png header only", blankPng(300, 200, false), 300 * 200 * 8},
      {"baseline jpeg", encodeWithQt(source, "jpeg", 90), 64 * 48 * 8},
      {"progressive jpeg", progressive, 64 * 48 * 8 + (8 * 6 + 2 * 4 * 3) * 128},
      {"bmp", encodeWithQt(source, "bmp"), 64 * 48 * 8},
      {"png too wide", blankPng(maxDecodedImageSide + 1, 1, false), std::nullopt},
      {"png cut inside its header", encodeWithQt(source, "png").left(20), std::nullopt},
      {"jpeg cut before its frame", jpegWithoutFrame, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decodePeakBytes(c.bytes), c.peak) << c.name;
}

TEST(ImageDecoder, ExtensionsNameTheFormatsThatDecode) {
  const QStringList extensions = decodableImageExtensions();
  for (const char* expected : {"png", "jpg", "jpeg", "gif", "bmp", "webp", "tif", "tiff"})
    EXPECT_TRUE(extensions.contains(expected)) << expected;
  EXPECT_EQ(extensions.contains("heic"), heif_have_decoder_for_format(heif_compression_HEVC) != 0);
  EXPECT_EQ(extensions.contains("avif"), heif_have_decoder_for_format(heif_compression_AV1) != 0);
  for (const QString& extension : extensions) EXPECT_EQ(extension, extension.toLower());
  QStringList unique = extensions;
  EXPECT_EQ(unique.removeDuplicates(), 0);
}

}  // namespace
}  // namespace vantorel
