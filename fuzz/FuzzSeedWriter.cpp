// Writes one small valid file of every format the decoder accepts into the folder given as the
// only argument: the fuzzer's starting corpus. Formats this machine cannot encode are skipped.
#include <cstdio>
#include <cstring>

#include "tests/support/HeifSamples.h"
#include "tests/support/JpegFixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

// A gradient, red across and green down, so a swapped axis or a rotation shows in the pixels.
// Alpha either stays at 255 or climbs with x: at width 12 it runs from 64 to 64 + 11 * 191 / 12 =
// 239, so no pixel is fully opaque or fully clear.
QImage sample(QSize size, bool translucent) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(x, y, QColor(x * 255 / size.width(), y * 255 / size.height(), 128,
                                       translucent ? 64 + x * 191 / size.width() : 255));
  return image;
}

// Returns empty bytes when Qt has no writer for the format, which main takes as the sign to skip
// that seed. A quality of -1 leaves the choice to the writer.
QByteArray encodeWithQt(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality)) return {};
  return bytes;
}

// A JPEG with an EXIF APP1 segment right after SOI that sets the given orientation.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation) {
  // Big-endian throughout ("MM"). The orientation is a 16-bit value at the front of a four-byte
  // field, hence the two zeros after it; only its low byte is stored, which is enough for EXIF's 1
  // to 8.
  const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8,                      // header, IFD at 8
                       0, 1,                                              // one entry
                       0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation), 0, 0,  // Orientation
                       0, 0, 0, 0};                                       // no next IFD
  // The explicit length keeps the two zero bytes, which a plain C string would lose.
  QByteArray app1("Exif\0\0", 6);
  app1.append(tiff, sizeof tiff);
  // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, written
  // high byte first as 0x00 0x22.
  const int length = int(app1.size()) + 2;
  QByteArray segment("\xff\xe1", 2);
  segment.append(char(length >> 8)).append(char(length & 0xff)).append(app1);
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// The same orientation as an eXIf chunk just before the end chunk, where PNG readers find it.
QByteArray withPngExifOrientation(const QByteArray& png, quint16 orientation) {
  const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation), 0, 0, 0, 0, 0, 0};
  // Type and data are joined first because the chunk's CRC covers both, but not the length field.
  const QByteArray typed = QByteArray("eXIf") + QByteArray(tiff, sizeof tiff);
  quint32 crc = 0xffffffffu;
  // Read as unsigned, so a byte of 0x80 or more would not sign-extend into the upper bits of the
  // CRC.
  for (unsigned char byte : typed) {
    crc ^= byte;
    // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  QByteArray chunk;
  // The length counts the data alone, 26 bytes, not the type.
  chunk.append(char(0)).append(char(0)).append(char(0)).append(char(sizeof tiff)).append(typed);
  for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((crc >> shift) & 0xff));
  // The end chunk has no data and so takes 12 bytes: length, type and CRC of four each.
  return png.left(png.size() - 12) + chunk + png.right(12);
}

QByteArray encodeHeif(const QImage& source, heif_compression_format format) {
  vantorel::HeifSampleOptions options;
  options.quality = 60;
  return vantorel::encodeHeifSample(source, format, options).value_or(QByteArray());
}

// Qt writes no GIF, so this one is spelled out: 2 × 2 pixels, a four-colour palette.
QByteArray smallGif() {
  static const unsigned char gif[] = {
      'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0,              // screen, 4-entry palette
      0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,              // palette
      0x21, 0xf9, 4, 1, 0, 0, 3, 0,                                      // transparency: index 3
      0x2c, 0, 0, 0, 0, 2, 0, 2, 0, 0,                                   // image descriptor
      2, 3, 0x44, 0x34, 0x05, 0,                                         // LZW data
      0x3b};
  return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantorel::jpegfixtures;
  // Qt finds its image format plugins through the application object, so it must exist before the
  // first encode.
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) return 1;

  // The two sizes are not square, so applying orientation 6, a quarter turn, swaps width and
  // height: 16 × 12 becomes 12 × 16.
  const QImage opaque = sample({16, 12}, false);
  const QImage translucent = sample({12, 16}, true);
  QImage p3 = opaque;
  // Only tags the copy with the profile; the pixel values stay those of opaque.
  p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8);
  QImage gray16 = opaque.convertToFormat(QImage::Format_Grayscale16);

  // Each seed is encoded while this table is built, before the first file is opened.
  const struct {
    const char* name;
    QByteArray bytes;
  } seeds[] = {
      {"opaque.png", encodeWithQt(opaque, "png")},
      {"translucent.png", encodeWithQt(translucent, "png")},
      {"indexed.png", encodeWithQt(indexed, "png")},
      {"gray16.png", encodeWithQt(gray16, "png")},
      {"p3.png", encodeWithQt(p3, "png")},
      {"rotated.png", withPngExifOrientation(encodeWithQt(translucent, "png"), 6)},
      {"opaque.jpg", encodeWithQt(opaque, "jpeg", 80)},
      {"p3.jpg", encodeWithQt(p3, "jpeg", 80)},
      {"rotated.jpg", withExifOrientation(encodeWithQt(opaque, "jpeg", 80), 6)},
      {"small.gif", smallGif()},
      {"opaque.bmp", encodeWithQt(opaque, "bmp")},
      {"lossless.webp", encodeWithQt(translucent, "webp", 100)},
      {"lossy.webp", encodeWithQt(opaque, "webp", 50)},
      {"grey.jpg", encodeWithQt(opaque.convertToFormat(QImage::Format_Grayscale8), "jpeg", 80)},
      {"cmyk.jpg", jpegWithLibjpeg(opaque, {Stored::cmyk, false, false, 80})},
      {"arithmetic.jpg", jpegWithLibjpeg(opaque, {Stored::ycbcr, true, false, 80})},
      {"arithmetic-progressive.jpg", jpegWithLibjpeg(opaque, {Stored::ycbcr, true, true, 80})},
      {"opaque.tiff", encodeWithQt(opaque, "tiff")},
      {"deep.tiff", encodeWithQt(translucent.convertToFormat(QImage::Format_RGBA64), "tiff")},
      {"gray16.tiff", encodeWithQt(gray16, "tiff")},
      {"translucent.tiff", encodeWithQt(translucent, "tiff")},
      {"opaque.heic", encodeHeif(opaque, heif_compression_HEVC)},
      {"opaque.avif", encodeHeif(opaque, heif_compression_AV1)},
  };
  int written = 0;
  for (const auto& seed : seeds) {
    if (seed.bytes.isEmpty()) {
      std::fprintf(stderr, "skipped %s: no encoder here\n", seed.name);
      continue;
    }
    QFile file(folder.filePath(QString::fromLatin1(seed.name)));
    // A short write counts as a failure and ends the run with 1, leaving the files already
    // written; a skipped format still lets it end with 0.
    if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) return 1;
    ++written;
  }
  std::printf("%d seed files\n", written);
  return 0;
}
