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
#include "tests/support/QtImageCodecs.h"

namespace vantorel {
namespace {

void appendBigEndian32(QByteArray& out, quint32 value) {
  char raw[4];
  // PNG stores its integers most significant byte first, so the value is swapped on a
  // little-endian machine before its four bytes are appended.
  qToBigEndian(value, raw);
  out.append(raw, 4);
}

// The CRC-32 that PNG puts after every chunk, worked out bit by bit without a table. The register
// starts as all ones and is inverted at the end; both steps are part of the standard checksum.
quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Subtracting the low bit from zero gives all ones when the bit is 1 and zero otherwise, so
    // the polynomial is applied only when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray out;
  // The length counts the data alone, while the checksum further down covers type and data
  // together.
  appendBigEndian32(out, quint32(data.size()));
  const QByteArray typed = QByteArray(type, 4) + data;
  out += typed;
  appendBigEndian32(out, crc32(typed));
  return out;
}

// Length and checksum are not kept, because chunk() works them out again. A test can therefore
// change the data and still get a well-formed chunk.
struct Chunk {
  QByteArray type;
  QByteArray data;
};

std::vector<Chunk> chunksOf(const QByteArray& png) {
  std::vector<Chunk> chunks;
  // The walk starts after the 8-byte signature. Each chunk costs 12 bytes besides its data:
  // length, type and checksum. The checksum is skipped without being compared.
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
    // Once an IDAT has been copied, out ends in IDAT, so the rest of that run gets no second
    // insertion. The empty test has to precede back().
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
      // Rows 0 to 255 use the row as alpha and the column as red; the last 44 rows draw both from
      // the fixed seed, so each run builds the same picture.
      const int a = y < 256 ? y : int(random() % 256);
      const int c = y < 256 ? x : int(random() % 256);
      // Blue is always 255 minus red, so no pixel can have equal red and blue. The
      // transparent-colour case relies on this: its key of 16, 16, 16 matches nothing and the
      // pixels stay as they were.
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
  // Sizes go first because the loop reads both images at the same coordinates.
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

// An iCCP chunk holds a name, its terminating zero, a zero for the compression method, then a zlib
// stream. The explicit 9 keeps both zeros, and mid(4) drops the length that qCompress puts in
// front.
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
    // The pieces join up to the same zlib stream: 2500 bytes would become chunks of 1000, 1000 and
    // 500.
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
    // decodeImage gives the same picture by either route, so the fast path is called directly to
    // see which one took the file.
    EXPECT_EQ(decodeCommonPng(c.bytes, maxDecodedImageSide).outcome == PngFastDecode::Outcome::decoded, c.fastPath);
    // The baseline is chosen by the case's name: "rgb with" selects the opaque picture, while
    // "rgba with" does not match the prefix. Renaming a case can change what it is compared to.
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
  // Each edit works on its own copy, so cases don't affect one another. pngOf then writes fresh
  // checksums, leaving the edit itself as the reason for refusal.
  const auto edited = [&](auto edit) {
    std::vector<Chunk> copy = chunks;
    edit(copy);
    return pngOf(copy);
  };
  QByteArray badCrc = png;
  // Flips one bit 96 bytes into the first IDAT's data, past the four type bytes, and leaves the
  // stored checksum as it was.
  badCrc[png.indexOf("IDAT") + 100] = char(badCrc[png.indexOf("IDAT") + 100] ^ 1);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"cut inside the pixel data", png.left(png.size() / 2)},
      {"no end chunk", png.left(png.size() - 12)},
      {"pixel data with a bad checksum", badCrc},
      {"too few rows in the stream", edited([](std::vector<Chunk>& c) {
         // IHDR comes first in a PNG and starts with four bytes of width, then four of height.
         c[0].data.replace(4, 4, bigEndian32(301));  // one row more than the stream holds
       })},
      {"unknown filter type", edited([&](std::vector<Chunk>& c) {
         QByteArray stream;
         for (const Chunk& each : c)
           if (each.type == "IDAT") stream += each.data;
         // qUncompress expects a big-endian size in front of the stream. A row is one filter byte
         // plus 256 pixels of 4 bytes, 1025 in all, so 300 rows make 307500.
         QByteArray rows = qUncompress(bigEndian32(quint32(256 * 4 + 1) * 300) + stream);
         // A failure here leaves only this lambda, which must return void for the macro to
         // compile.
         ASSERT_EQ(rows.size(), (256 * 4 + 1) * 300);
         // This is the filter byte that opens row 10, at offset 10250; PNG defines only types 0 to
         // 4.
         rows[(256 * 4 + 1) * 10] = 7;
         std::erase_if(c, [](const Chunk& each) { return each.type == "IDAT"; });
         // idat counts the chunks ahead of the first IDAT, so it is still the right position after
         // the erase.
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
    // Shows that Qt's reader refuses the file too, without which the next check would not be a
    // comparison.
    EXPECT_FALSE(decodedBefore(c.bytes).has_value());
    EXPECT_FALSE(decodeImage(c.bytes).has_value());
  }
}

}  // namespace
}  // namespace vantorel
