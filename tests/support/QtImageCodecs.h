#pragma once
// Qt's own image writers and readers as the tests' independent side: the bytes of a picture as
// Qt writes them, and the picture Qt's reader gives for bytes, converted as decodeImage converts.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSize>

namespace vantorel {

// How Qt's writer is asked to write; the defaults are the writer's own.
struct QtWriting {
  int quality = -1;
  bool progressive = false;
  int transformation = 0;  // a QImageIOHandler::Transformations value the writer records
  bool compressed = false;
};

// A failed write is a failure of the calling test, not an empty file that a test of refusals
// would take for a refused one.
inline QByteArray encodedWithQt(const QImage& image, const char* format, const QtWriting& how = {}) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(how.quality);
  writer.setProgressiveScanWrite(how.progressive);
  if (how.transformation) writer.setTransformation(QImageIOHandler::Transformations(how.transformation));
  if (how.compressed) writer.setCompression(1);
  EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
  return bytes;
}

// A picture of one colour as a PNG: a small valid file whose colour says which one it was.
inline QByteArray solidPng(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  return encodedWithQt(image, "png");
}

// To sRGB where the picture is tagged otherwise, through `wide` (a format deep enough for the
// source's samples), then premultiplied: the system's pixels.
inline QImage asPremultipliedSrgb(QImage image, QImage::Format wide = QImage::Format_ARGB32) {
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
    image.convertTo(wide);
    image.convertToColorSpace(QColorSpace::SRgb);
  }
  image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return image;
}

struct QtReading {
  // Whether to apply the orientation the file records; nothing leaves the reader's own default.
  std::optional<bool> autoTransform = true;
  QImage::Format wide = QImage::Format_ARGB32;  // see asPremultipliedSrgb
};

// Nothing where Qt's reader refuses the bytes.
inline std::optional<QImage> decodedByQt(const QByteArray& bytes, const char* format, const QtReading& how = {}) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  if (how.autoTransform) reader.setAutoTransform(*how.autoTransform);
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  return asPremultipliedSrgb(std::move(image), how.wide);
}

}  // namespace vantorel
