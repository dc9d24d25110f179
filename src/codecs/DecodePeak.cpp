#include "codecs/DecodePeak.h"

#include <webp/decode.h>

#include <algorithm>

#include <QSize>

#include "codecs/DecodeLimits.h"
#include "codecs/HeifDecoder.h"
#include "codecs/ImageFormat.h"
#include "codecs/JpegMarkers.h"
#include "codecs/QtReaderDecode.h"
#include "codecs/TiffDecoder.h"

namespace vantorel {

namespace {

// The size in the IHDR chunk, which must come first; empty when it is not there.
QSize pngHeaderSize(const QByteArray& bytes) {
  if (!hasSignature(bytes, 8, "\0\0\0\rIHDR") || bytes.size() < 24) return {};
  const auto bigEndian = [&bytes](qsizetype at) {
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint8(bytes[at + 3]);
  };
  const quint32 width = bigEndian(16), height = bigEndian(20);
  if (width > quint32(maxDecodedImageSide) || height > quint32(maxDecodedImageSide)) return {};
  return QSize(int(width), int(height));
}

}  // namespace

std::optional<qint64> decodePeakBytes(const QByteArray& bytes) {
  QSize size;
  int decodedBytesPerPixel = 4;
  qint64 extraBytes = 0;
  // PNG and JPEG are read here rather than by Qt's reader, whose first use loads every image
  // format plugin there is (some 10 ms) for a file the decoders of this system read themselves.
  // Either decoder gives 8 bits a channel.
  switch (const ImageFormat format = sniffImageFormat(bytes)) {
    case ImageFormat::heif: size = heifPrimarySize(bytes).value_or(QSize()); break;
    case ImageFormat::webp: {
      WebPBitstreamFeatures features;
      if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &features) ==
          VP8_STATUS_OK)
        size = QSize(features.width, features.height);
      break;
    }
    case ImageFormat::png: size = pngHeaderSize(bytes); break;
    case ImageFormat::jpeg: {
      const JpegMarkers markers = readJpegMarkers(bytes);
      if (markers.scanAt >= 0) size = markers.frameSize;
      extraBytes = jpegCoefficientBytes(markers);
      break;
    }
    case ImageFormat::gif:
    case ImageFormat::bmp:
    case ImageFormat::tiff: {
      const QtReaderHeader header = qtReaderHeader(bytes, qtReaderName(format));
      size = header.size;
      // Deep formats (16-bit PNG and TIFF) come out of their readers at 8 bytes a pixel.
      decodedBytesPerPixel = header.format == QImage::Format_Invalid
                                 ? 8
                                 : std::max(4, QImage::toPixelFormat(header.format).bitsPerPixel() / 8);
      if (format == ImageFormat::tiff && deepTiffSize(bytes)) decodedBytesPerPixel = 4;  // 16 bits reduced band by band
      break;
    }
    case ImageFormat::unknown: break;
  }
  if (!withinDecodeLimits(size)) return std::nullopt;
  return qint64(size.width()) * size.height() * (decodedBytesPerPixel + 4) + extraBytes;
}

}  // namespace vantorel
