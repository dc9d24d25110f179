// TIFFs of 16 bits a sample through libtiff directly, a band of rows at a time: the very pixels
// Qt's reader and the usual conversion give over the whole picture, without its 16-bit copy.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>

#include "codecs/DecodePeak.h"
#include "codecs/ImageDecoder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtImageCodecs.h"

namespace vantorel {
namespace {

// Every channel varies in both directions, alpha included, so a channel out of place, a band
// boundary or a wrong premultiplication shows.
QImage deepPicture(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_RGBA64);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgba64*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      row[x] = QRgba64::fromRgba64(quint16(x * 65535 / width), quint16(y * 65535 / height), quint16((x * 7919 + y * 104729) & 0xffff),
                                   quint16(20000 + (x + y) * 45535 / (width + height)));
  }
  return image.convertToFormat(format);
}

QByteArray tiffWithQt(const QImage& image, int transformation = 0, bool compressed = false) {
  return encodedWithQt(image, "tiff", {.transformation = transformation, .compressed = compressed});
}

// A TIFF written by libtiff, for layouts Qt's writer does not make: three-sample RGB and
// associated (premultiplied) alpha. The samples are those of deepPicture.
QByteArray tiffWithLibtiff(int width, int height, int samples, uint16_t extra = EXTRASAMPLE_ASSOCALPHA) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("deep.tiff"));
  TIFF* tiff = TIFFOpen(path.constData(), "w");
  EXPECT_TRUE(tiff);
  if (!tiff) return {};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(7));
  if (samples == 4) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  const QImage source = deepPicture(width, height,
                                    extra == EXTRASAMPLE_ASSOCALPHA ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64);
  std::vector<quint16> row(size_t(width) * size_t(samples));
  for (int y = 0; y < height; ++y) {
    const auto* pixels = reinterpret_cast<const QRgba64*>(source.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const quint16 channels[] = {pixels[x].red(), pixels[x].green(), pixels[x].blue(), pixels[x].alpha()};
      for (int c = 0; c < samples; ++c) row[size_t(x * samples + c)] = channels[c];
    }
    EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0), 1);
  }
  TIFFClose(tiff);
  return fileBytes(QString::fromLocal8Bit(path));
}

TEST(TiffDecoder, DeepPicturesGiveQtsPixels) {
  // Wide enough that the decode runs over several bands of rows.
  constexpr int width = 1500, height = 1100;
  QImage p3 = deepPicture(97, 61, QImage::Format_RGBA64);
  p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const struct {
    const char* name;
    QByteArray bytes;
    QSize size;
  } cases[] = {
      {"rgba", tiffWithQt(deepPicture(width, height, QImage::Format_RGBA64), 0, true), {width, height}},
      {"rgbx", tiffWithQt(deepPicture(97, 61, QImage::Format_RGBX64)), {97, 61}},
      {"premultiplied rgba", tiffWithQt(deepPicture(97, 61, QImage::Format_RGBA64_Premultiplied)), {97, 61}},
      {"grey", tiffWithQt(deepPicture(97, 61, QImage::Format_Grayscale16)), {97, 61}},
      {"Display P3 profile", tiffWithQt(p3), {97, 61}},
      {"turned a quarter", tiffWithQt(deepPicture(97, 61, QImage::Format_RGBA64), int(QImageIOHandler::TransformationRotate90)),
       {61, 97}},
      {"three-sample rgb in deflated strips", tiffWithLibtiff(97, 61, 3), {97, 61}},
      {"associated alpha", tiffWithLibtiff(97, 61, 4), {97, 61}},
      {"unassociated alpha", tiffWithLibtiff(97, 61, 4, EXTRASAMPLE_UNASSALPHA), {97, 61}},
      {"grey from libtiff", tiffWithLibtiff(97, 61, 1), {97, 61}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Qt's reader and its conversion of the whole picture, deep enough for 16-bit samples.
    const auto expected = decodedByQt(c.bytes, "tiff", {.wide = QImage::Format_RGBA64});
    const auto got = decodeImage(c.bytes);
    ASSERT_TRUE(expected && got);
    ASSERT_EQ(got->size(), c.size);
    ASSERT_EQ(expected->size(), c.size);
    EXPECT_EQ(got->format(), QImage::Format_ARGB32_Premultiplied);
    qint64 differing = 0;
    for (int y = 0; y < got->height(); ++y)
      differing += std::memcmp(got->constScanLine(y), expected->constScanLine(y), size_t(got->width()) * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows that differ";
    // Planned for at the 8-bit picture and its conversion, as a batch's memory budget sees it.
    EXPECT_EQ(decodePeakBytes(c.bytes), qint64(c.size.width()) * c.size.height() * 8);
  }
}

}  // namespace
}  // namespace vantorel
