#include "codecs/ImageDecoder.h"

#include <QColorSpace>
#include <QImageReader>

#include "codecs/ExifOrientation.h"
#include "codecs/HeifDecoder.h"
#include "codecs/ImageFormat.h"
#include "codecs/JpegDecoder.h"
#include "codecs/JpegMarkers.h"
#include "codecs/LibpngDecoder.h"
#include "codecs/PngDecoder.h"
#include "codecs/QtReaderDecode.h"
#include "codecs/ReaderMessages.h"
#include "codecs/TiffDecoder.h"
#include "codecs/WebpDecoder.h"
#include "system/FileRead.h"

namespace vantorel {

namespace {

// Every PNG decode, whichever reader ran, gets its eXIf orientation here.
std::optional<QImage> decodePng(const QByteArray& bytes) {
  PngFastDecode fast = decodeCommonPng(bytes, maxDecodedImageSide);
  std::optional<QImage> decoded;
  if (fast.outcome == PngFastDecode::Outcome::refused) return std::nullopt;
  if (fast.outcome == PngFastDecode::Outcome::decoded) decoded = std::move(fast.image);
  else decoded = decodePngWithLibpng(bytes, maxDecodedImageSide);
  if (!decoded) return std::nullopt;
  return orientedByExif(std::move(*decoded), pngExifOrientation(bytes));
}

// Every JPEG goes through libjpeg-turbo directly, which tells a cut-off file by itself once the
// markers have shown that there is an end and enough data to fill the frame.
std::optional<QImage> decodeJpeg(const QByteArray& bytes, const LargestDraw& largestDraw) {
  const JpegMarkers markers = readJpegMarkers(bytes);
  if (!(jpegHasEnd(bytes, markers) && jpegCanFillItsFrame(bytes, markers))) return std::nullopt;
  JpegFastDecode fast = decodeColourJpeg(bytes, markers, maxDecodedImageSide, largestDraw);
  if (fast.outcome != JpegFastDecode::Outcome::decoded) return std::nullopt;
  return std::move(fast.image);
}

std::optional<QImage> decodeTiff(const QByteArray& bytes) {
  TiffDeepDecode deep = decodeDeepTiff(bytes, maxDecodedImageSide);
  if (deep.outcome == TiffDeepDecode::Outcome::refused) return std::nullopt;
  if (deep.outcome == TiffDeepDecode::Outcome::decoded) return std::move(deep.image);
  return decodeWithQt(bytes, qtReaderName(ImageFormat::tiff));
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

std::optional<QImage> decodeImage(const QByteArray& bytes) { return decodeImage(bytes, LargestDraw()); }

std::optional<QImage> decodeImage(const QByteArray& bytes, const LargestDraw& largestDraw) {
  // Colour profiles are parsed and converted outside the readers too; what Qt says about a
  // damaged one is no more the user's business than a reader's warning.
  const ReaderMessageScope messages;
  std::optional<QImage> decoded;
  switch (const ImageFormat format = sniffImageFormat(bytes)) {
    case ImageFormat::heif: decoded = decodeHeif(bytes, maxDecodedImageSide); break;
    case ImageFormat::webp: decoded = decodeWebp(bytes, maxDecodedImageSide); break;
    case ImageFormat::png: decoded = decodePng(bytes); break;
    case ImageFormat::jpeg: decoded = decodeJpeg(bytes, largestDraw); break;
    case ImageFormat::tiff: decoded = decodeTiff(bytes); break;
    case ImageFormat::gif:
    case ImageFormat::bmp: decoded = decodeWithQt(bytes, qtReaderName(format)); break;
    case ImageFormat::unknown: break;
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
      {"png", {"png"}},   {"jpeg", {"jpg", "jpeg", "jpe", "jfif"}},
      {"gif", {"gif"}},   {"bmp", {"bmp"}},
      {"tiff", {"tif", "tiff"}},
  };
  QStringList extensions;
  for (const auto& entry : byReader)
    if (qtFormats.contains(entry.reader)) extensions += entry.extensions;
  extensions << "webp";  // libwebp, linked in
  const bool hevc = heifDecodesHevc();
  const bool av1 = heifDecodesAv1();
  if (hevc) extensions << "heic";
  if (hevc || av1) extensions << "heif";
  if (av1) extensions << "avif";
  return extensions;
}

}  // namespace vantorel
