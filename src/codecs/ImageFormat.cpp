#include "codecs/ImageFormat.h"

#include "codecs/HeifDecoder.h"

namespace vantorel {

// Formats without a signature (TGA, WBMP) have readers that accept almost anything, so they are
// never tried.
ImageFormat sniffImageFormat(const QByteArray& bytes) {
  if (looksLikeHeif(bytes)) return ImageFormat::heif;
  if (hasSignature(bytes, 0, "RIFF") && hasSignature(bytes, 8, "WEBP")) return ImageFormat::webp;
  if (hasSignature(bytes, 0, "\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (hasSignature(bytes, 0, "\xff\xd8\xff")) return ImageFormat::jpeg;
  if (hasSignature(bytes, 0, "GIF87a") || hasSignature(bytes, 0, "GIF89a")) return ImageFormat::gif;
  if (hasSignature(bytes, 0, "BM")) return ImageFormat::bmp;
  // Classic and big TIFF, in either byte order.
  if (hasSignature(bytes, 0, "II*\0") || hasSignature(bytes, 0, "MM\0*") || hasSignature(bytes, 0, "II+\0") ||
      hasSignature(bytes, 0, "MM\0+"))
    return ImageFormat::tiff;
  return ImageFormat::unknown;
}

QByteArray qtReaderName(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return "png";
    case ImageFormat::jpeg: return "jpeg";
    case ImageFormat::gif: return "gif";
    case ImageFormat::bmp: return "bmp";
    case ImageFormat::tiff: return "tiff";
    case ImageFormat::heif:
    case ImageFormat::webp:
    case ImageFormat::unknown: break;
  }
  return {};
}

}  // namespace vantorel
