// The PNG reader's own path against Qt's reader on the same bytes: same pixels, same colour
// handling, same refusals. Qt's reader is the oracle because it is what every other kind of PNG
// still goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include <QColorSpace>
#include <QtEndian>

#include "codecs/ImageDecoder.h"
#include "codecs/PngDecoder.h"
#include "codecs/PngRows.h"
#include "tests/support/QtImageCodecs.h"

namespace vantorel {
namespace {

void appendBigEndian32(QByteArray& out, quint32 value) {
  char raw[4];
  qToBigEndian(value, raw);
  out.append(raw, 4);
}

quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray out;
  appendBigEndian32(out, quint32(data.size()));
  const QByteArray typed = QByteArray(type, 4) + data;
  out += typed;
  appendBigEndian32(out, crc32(typed));
  return out;
}

struct Chunk {
  QByteArray type;
  QByteArray data;
};

std::vector<Chunk> chunksOf(const QByteArray& png) {
  std::vector<Chunk> chunks;
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
    chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

QByteArray pngOf(const std::vector<Chunk>& chunks) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  for (const Chunk& c : chunks) png += chunk(c.type.constData(), c.data);
  return png;
}

// The chunks of a Qt-written PNG with extra ones inserted before the first IDAT.
QByteArray withChunksBeforePixels(const QByteArray& png, const std::vector<Chunk>& extra) {
  std::vector<Chunk> chunks = chunksOf(png);
  std::vector<Chunk> out;
  for (const Chunk& c : chunks) {
    if (c.type == "IDAT" && !extra.empty() && (out.empty() || out.back().type != "IDAT"))
      out.insert(out.end(), extra.begin(), extra.end());
    out.push_back(c);
  }
  return pngOf(out);
}

// Every straight colour against every alpha, plus noise, so that every filter type and every
// rounding of the premultiplication shows up in the rows.
QImage everyColourAndAlpha(bool alpha) {
  QImage image(256, 300, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  std::mt19937 random(3);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int a = y < 256 ? y : int(random() % 256);
      const int c = y < 256 ? x : int(random() % 256);
      image.setPixel(x, y, qRgba(c, (c * 7 + y) & 0xff, 255 - c, alpha ? a : 255));
    }
  return image;
}

// What decodeImage gave for these bytes before the fast path: Qt's reader, then the same
// conversion to premultiplied sRGB.
std::optional<QImage> decodedBefore(const QByteArray& bytes) {
  return decodedByQt(bytes, "png", {.autoTransform = std::nullopt});
}

::testing::AssertionResult samePixels(const QImage& got, const QImage& expected) {
  if (got.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      if (got.pixel(x, y) != expected.pixel(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got.pixel(x, y)
                                             << ", Qt's reader gives " << expected.pixel(x, y);
  return ::testing::AssertionSuccess();
}

QByteArray bigEndian32(quint32 value) {
  QByteArray out;
  appendBigEndian32(out, value);
  return out;
}

QByteArray iccChunkData(const QByteArray& profile) { return QByteArray("display\0\0", 9) + qCompress(profile).mid(4); }

TEST(PngDecoder, MatchesQtsReaderOnEveryCommonKind) {
  const QByteArray rgba = encodedWithQt(everyColourAndAlpha(true), "png");
  const QByteArray rgb = encodedWithQt(everyColourAndAlpha(false), "png");
  const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  const QByteArray srgbProfile = QColorSpace(QColorSpace::SRgb).iccProfile();
  // Qt writes the whole stream as one IDAT; writers that flush often split it into many.
  std::vector<Chunk> split;
  for (const Chunk& c : chunksOf(rgba)) {
    if (c.type != "IDAT") {
      split.push_back(c);
      continue;
    }
    for (qsizetype at = 0; at < c.data.size(); at += 1000) split.push_back({"IDAT", c.data.mid(at, 1000)});
  }
  const struct {
    const char* name;
    QByteArray bytes;
    bool fastPath;  // false: a case the fast path hands to Qt's reader
    bool converted = false;  // the colours change on the way to sRGB
  } cases[] = {
      {"rgba", rgba, true},
      {"rgb with nothing else", rgb, true},
      {"rgba in many IDAT chunks", pngOf(split), true},
      {"rgba with a Display P3 profile", withChunksBeforePixels(rgba, {{"iCCP", iccChunkData(p3)}}), true, true},
      {"rgb with a Display P3 profile", withChunksBeforePixels(rgb, {{"iCCP", iccChunkData(p3)}}), true, true},
      {"rgba with an sRGB profile", withChunksBeforePixels(rgba, {{"iCCP", iccChunkData(srgbProfile)}}), true},
      {"sRGB chunk with its gamma", withChunksBeforePixels(rgba, {{"sRGB", QByteArray("\0", 1)}, {"gAMA", bigEndian32(45455)}}), true},
      {"gamma 1.8", withChunksBeforePixels(rgba, {{"gAMA", bigEndian32(55556)}}), true, true},
      {"gamma with primaries", withChunksBeforePixels(rgba, {{"gAMA", bigEndian32(45455)},
                                                             {"cHRM", bigEndian32(31270) + bigEndian32(32900) +
                                                                          bigEndian32(64000) + bigEndian32(33000) +
                                                                          bigEndian32(30000) + bigEndian32(60000) +
                                                                          bigEndian32(15000) + bigEndian32(6000)}}),
       false, true},
      {"rgb with a transparent colour", withChunksBeforePixels(rgb, {{"tRNS", QByteArray("\0\x10\0\x10\0\x10", 6)}}),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = decodedBefore(c.bytes);
    ASSERT_TRUE(expected.has_value());
    const auto got = decodeImage(c.bytes);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(samePixels(*got, *expected));
    EXPECT_EQ(decodeCommonPng(c.bytes, maxDecodedImageSide).outcome == PngFastDecode::Outcome::decoded, c.fastPath);
    const auto untagged = decodeImage(QByteArray(c.name).startsWith("rgb with") ? rgb : rgba);
    EXPECT_EQ(!samePixels(*got, *untagged), c.converted);
  }
}

TEST(PngDecoder, RefusesWhatQtsReaderRefuses) {
  const QByteArray png = encodedWithQt(everyColourAndAlpha(true), "png");
  const std::vector<Chunk> chunks = chunksOf(png);
  const size_t idat = size_t(std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == "IDAT"; }) -
                             chunks.begin());
  ASSERT_LT(idat, chunks.size());
  const auto edited = [&](auto edit) {
    std::vector<Chunk> copy = chunks;
    edit(copy);
    return pngOf(copy);
  };
  QByteArray badCrc = png;
  badCrc[png.indexOf("IDAT") + 100] = char(badCrc[png.indexOf("IDAT") + 100] ^ 1);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"cut inside the pixel data", png.left(png.size() / 2)},
      {"no end chunk", png.left(png.size() - 12)},
      {"pixel data with a bad checksum", badCrc},
      {"too few rows in the stream", edited([](std::vector<Chunk>& c) {
         c[0].data.replace(4, 4, bigEndian32(301));  // one row more than the stream holds
       })},
      {"unknown filter type", edited([&](std::vector<Chunk>& c) {
         QByteArray stream;
         for (const Chunk& each : c)
           if (each.type == "IDAT") stream += each.data;
         QByteArray rows = qUncompress(bigEndian32(quint32(256 * 4 + 1) * 300) + stream);
         ASSERT_EQ(rows.size(), (256 * 4 + 1) * 300);
         rows[(256 * 4 + 1) * 10] = 7;
         std::erase_if(c, [](const Chunk& each) { return each.type == "IDAT"; });
         c.insert(c.begin() + qsizetype(idat), {"IDAT", qCompress(rows).mid(4)});
       })},
      {"unknown critical chunk", edited([](std::vector<Chunk>& c) { c.insert(c.begin() + 1, {"ABCD", "x"}); })},
      {"zero width", edited([](std::vector<Chunk>& c) { c[0].data.replace(0, 4, bigEndian32(0)); })},
      {"too wide", edited([](std::vector<Chunk>& c) {
         c[0].data.replace(0, 4, bigEndian32(quint32(maxDecodedImageSide) + 1));
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodedBefore(c.bytes).has_value());
    EXPECT_FALSE(decodeImage(c.bytes).has_value());
  }
}

TEST(PngRows, FastKernelsMatchThePlainOnes) {
  std::mt19937 random(11);
  for (const int bpp : {3, 4})
    for (const size_t pixels : {size_t(1), size_t(2), size_t(5), size_t(33), size_t(260)})
      for (int filter = 0; filter <= 4; ++filter) {
        SCOPED_TRACE(testing::Message() << bpp << " bytes, " << pixels << " pixels, filter " << filter);
        const size_t rowBytes = pixels * size_t(bpp);
        std::vector<uint8_t> filtered(rowBytes), prior(rowBytes), plain(rowBytes), fast(rowBytes);
        for (auto* v : {&filtered, &prior})
          for (uint8_t& b : *v) b = uint8_t(random());
        ASSERT_TRUE(unfilterPngRowPlain(filter, filtered.data(), prior.data(), plain.data(), rowBytes, bpp));
        ASSERT_TRUE(unfilterPngRow(filter, filtered.data(), prior.data(), fast.data(), rowBytes, bpp));
        EXPECT_EQ(plain, fast);
      }
  // Pairs of rows, each filter after each, the second on the first's result.
  for (const int bpp : {3, 4})
    for (const size_t pixels : {size_t(1), size_t(2), size_t(37)})
      for (int f0 = 0; f0 <= 4; ++f0)
        for (int f1 = 0; f1 <= 4; ++f1) {
          SCOPED_TRACE(testing::Message() << bpp << " bytes, " << pixels << " pixels, filters " << f0 << f1);
          const size_t rowBytes = pixels * size_t(bpp);
          std::vector<uint8_t> row0(rowBytes), row1(rowBytes), prior(rowBytes);
          for (auto* v : {&row0, &row1, &prior})
            for (uint8_t& b : *v) b = uint8_t(random());
          std::vector<uint8_t> plain0(rowBytes), plain1(rowBytes), fast0(rowBytes), fast1(rowBytes);
          ASSERT_TRUE(unfilterPngRowPlain(f0, row0.data(), prior.data(), plain0.data(), rowBytes, bpp));
          ASSERT_TRUE(unfilterPngRowPlain(f1, row1.data(), plain0.data(), plain1.data(), rowBytes, bpp));
          ASSERT_TRUE(unfilterPngRowPair(f0, f1, row0.data(), row1.data(), prior.data(), fast0.data(), fast1.data(),
                                         rowBytes, bpp));
          EXPECT_EQ(plain0, fast0);
          EXPECT_EQ(plain1, fast1);
        }
  std::vector<uint8_t> rgba(256 * 256 * 4);
  for (size_t i = 0; i < 256 * 256; ++i) {
    rgba[i * 4] = uint8_t(i), rgba[i * 4 + 1] = uint8_t(255 - i), rgba[i * 4 + 2] = uint8_t(i * 3);
    rgba[i * 4 + 3] = uint8_t(i >> 8);
  }
  std::vector<uint32_t> plain(256 * 256), fast(256 * 256);
  rgbaToPremultipliedArgbPlain(rgba.data(), plain.data(), 256 * 256 - 3);  // an odd tail for the fast one
  rgbaToPremultipliedArgb(rgba.data(), fast.data(), 256 * 256 - 3);
  EXPECT_EQ(plain, fast);
  // In place, as the HEIC path converts libheif's own buffer; the same for the plain reordering.
  std::vector<uint8_t> inPlace = rgba;
  rgbaToPremultipliedArgb(inPlace.data(), reinterpret_cast<uint32_t*>(inPlace.data()), 256 * 256 - 3);
  EXPECT_EQ(std::memcmp(inPlace.data(), fast.data(), (256 * 256 - 3) * 4), 0);
  std::vector<uint32_t> reordered(256 * 256), reorderedPlain(256 * 256);
  rgbaToArgbPlain(rgba.data(), reorderedPlain.data(), 256 * 256 - 3);
  inPlace = rgba;
  rgbaToArgb(inPlace.data(), reinterpret_cast<uint32_t*>(inPlace.data()), 256 * 256 - 3);
  std::memcpy(reordered.data(), inPlace.data(), (256 * 256 - 3) * 4);
  reordered[256 * 256 - 3] = reordered[256 * 256 - 2] = reordered[256 * 256 - 1] = 0;
  EXPECT_EQ(reordered, reorderedPlain);
  for (size_t i = 0; i < 256 * 256 - 3; ++i)
    ASSERT_EQ(plain[i], qPremultiply(qRgba(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]))) << i;
}

// Planes of every width around the vector loop's 16 pixels, from misaligned starts, with and
// without a fourth plane.
TEST(PngRows, PlaneInterleavingMatchesThePlainOne) {
  std::vector<uint8_t> planes[4];
  for (int p = 0; p < 4; ++p) {
    planes[p].resize(80);
    for (size_t i = 0; i < planes[p].size(); ++i) planes[p][i] = uint8_t(i * (p + 3) + p * 77);
  }
  for (int width = 0; width <= 40; ++width)
    for (int offset = 0; offset < 3; ++offset)
      for (bool fourth : {false, true}) {
        SCOPED_TRACE(testing::Message() << width << " pixels from " << offset << (fourth ? ", four planes" : ", three"));
        const uint8_t* p3 = fourth ? planes[3].data() + offset : nullptr;
        std::vector<uint8_t> plain(size_t(width) * 4 + 1), fast(size_t(width) * 4 + 1);
        interleavePlanesPlain(planes[0].data() + offset, planes[1].data() + offset, planes[2].data() + offset, p3,
                              plain.data() + 1, width);
        interleavePlanes(planes[0].data() + offset, planes[1].data() + offset, planes[2].data() + offset, p3,
                         fast.data() + 1, width);
        EXPECT_EQ(plain, fast);
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(plain[size_t(x) * 4 + 4], fourth ? planes[3][size_t(x + offset)] : 255) << x;
      }
}

}  // namespace
}  // namespace vantorel
