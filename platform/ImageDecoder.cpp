#include "platform/ImageDecoder.h"

#include <cstring>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include "platform/FileRead.h"
#include "platform/HeifDecoder.h"

namespace vantorel {

namespace {

// Qt's readers refuse any image buffer above 256 MB unless told otherwise. Allow the largest
// accepted picture in the deepest format a reader produces here (16 bits per channel, RGBA).
constexpr int readerAllocationLimitMb = int((qint64(maxDecodedImageSide) * maxDecodedImageSide * 8) >> 20);

// The magic's length comes from the array, so signatures may hold NUL bytes.
template <size_t N>
bool startsWith(const QByteArray& bytes, qsizetype offset, const char (&magic)[N]) {
  constexpr auto length = qsizetype(N - 1);
  return bytes.size() >= offset + length && std::memcmp(bytes.constData() + offset, magic, size_t(length)) == 0;
}

// The Qt reader for these bytes, chosen by signature only: readers for formats without a
// signature (TGA, WBMP) accept almost anything, so they are never tried.
QByteArray qtFormatOf(const QByteArray& bytes) {
  if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n")) return "png";
  if (startsWith(bytes, 0, "\xff\xd8\xff")) return "jpeg";
  if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a")) return "gif";
  if (startsWith(bytes, 0, "BM")) return "bmp";
  if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return "webp";
  // Classic and big TIFF, in either byte order.
  if (startsWith(bytes, 0, "II*\0") || startsWith(bytes, 0, "MM\0*") || startsWith(bytes, 0, "II+\0") ||
      startsWith(bytes, 0, "MM\0+"))
    return "tiff";
  return {};
}

bool withinSizeLimits(QSize size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= maxDecodedImageSide &&
         size.height() <= maxDecodedImageSide &&
         qint64(size.width()) * size.height() <= qint64(maxDecodedImageSide) * maxDecodedImageSide;
}

std::optional<QImage> decodeWithQt(const QByteArray& bytes, const QByteArray& format) {
  QBuffer buffer;
  buffer.setData(bytes);  // shares the bytes, no copy
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer, format);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(readerAllocationLimitMb);
  // Reading the header only; a file whose header cannot be read is damaged.
  if (!withinSizeLimits(reader.size())) return std::nullopt;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  return image;
}

QImage toPremultipliedSrgb(QImage image) {
  const QColorSpace space = image.colorSpace();
  if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
    // Transform before premultiplying and before dropping deep channels, so that neither
    // rounding step happens twice.
    const bool deep = image.depth() > 32 || image.format() == QImage::Format_Grayscale16;
    const QImage::Format working = deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
    if (image.format() != working) image.convertTo(working);
    image.convertToColorSpace(QColorSpace::SRgb);
  }
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  image.setColorSpace(QColorSpace::SRgb);
  return image;
}

}  // namespace

std::optional<QImage> decodeImage(const QByteArray& bytes) {
  std::optional<QImage> decoded;
  if (looksLikeHeif(bytes)) {
    decoded = decodeHeif(bytes, maxDecodedImageSide);
  } else {
    const QByteArray format = qtFormatOf(bytes);
    if (format.isEmpty()) return std::nullopt;
    decoded = decodeWithQt(bytes, format);
  }
  if (!decoded) return std::nullopt;
  QImage image = toPremultipliedSrgb(std::move(*decoded));
  if (image.isNull()) return std::nullopt;  // a conversion that could not allocate
  return image;
}

std::optional<QImage> loadImage(const QString& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) return std::nullopt;
  return decodeImage(*bytes);
}

QStringList decodableImageExtensions() {
  const QList<QByteArray> qtFormats = QImageReader::supportedImageFormats();
  const struct {
    const char* reader;
    QStringList extensions;
  } byReader[] = {
      {"png", {"png"}},   {"jpeg", {"jpg", "jpeg", "jpe", "jfif"}}, {"gif", {"gif"}},
      {"bmp", {"bmp"}},   {"webp", {"webp"}},                       {"tiff", {"tif", "tiff"}},
  };
  QStringList extensions;
  for (const auto& entry : byReader)
    if (qtFormats.contains(entry.reader)) extensions += entry.extensions;
  const bool hevc = heifDecodesHevc();
  const bool av1 = heifDecodesAv1();
  if (hevc) extensions << "heic";
  if (hevc || av1) extensions << "heif";
  if (av1) extensions << "avif";
  return extensions;
}

}  // namespace vantorel
