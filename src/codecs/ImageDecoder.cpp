#include "codecs/ImageDecoder.h"

#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include "codecs/ExifOrientation.h"
#include "system/FileRead.h"
#include "codecs/HeifDecoder.h"
#include "codecs/JpegDecoder.h"
#include "codecs/LibpngDecoder.h"
#include "codecs/PngDecoder.h"
#include "codecs/TiffDecoder.h"
#include "codecs/WebpDecoder.h"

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
  // Classic and big TIFF, in either byte order.
  if (startsWith(bytes, 0, "II*\0") || startsWith(bytes, 0, "MM\0*") || startsWith(bytes, 0, "II+\0") ||
      startsWith(bytes, 0, "MM\0+"))
    return "tiff";
  return {};
}

// What the image readers say through Qt's message log while this thread decodes is not the
// user's business: a damaged file simply gives no image.
struct ReaderMessages {};
thread_local ReaderMessages* activeDecode = nullptr;
std::atomic<QtMessageHandler> outerMessageHandler{nullptr};

void filterReaderMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (activeDecode) return;
  if (const QtMessageHandler outer = outerMessageHandler.load()) {
    outer(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

// Puts the filter in front of whatever handler the program has installed since the last decode,
// passing every message outside a decode on to it.
void filterReaderMessagesFromNowOn() {
  const QtMessageHandler previous = qInstallMessageHandler(filterReaderMessages);
  if (previous != filterReaderMessages) outerMessageHandler.store(previous);
  // libtiff prints its errors ("Sorry, can not handle ...") straight to standard error unless
  // told otherwise; Qt's reader reports the failure itself.
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

class ReaderMessageScope {
 public:
  ReaderMessageScope() : outer_(activeDecode) {
    filterReaderMessagesFromNowOn();
    activeDecode = &messages_;
  }
  ~ReaderMessageScope() { activeDecode = outer_; }
  ReaderMessageScope(const ReaderMessageScope&) = delete;
  ReaderMessageScope& operator=(const ReaderMessageScope&) = delete;

 private:
  ReaderMessages messages_;
  ReaderMessages* outer_;
};

quint32 littleEndian(const QByteArray& bytes, qsizetype at, int length) {
  quint32 value = 0;
  for (int i = length - 1; i >= 0; --i) value = (value << 8) | quint8(bytes[at + i]);
  return value;
}

// libjpeg, and Qt's BMP and GIF readers, fill whatever is missing from a cut-off file with grey
// or black and report success. A file still being written must not pass for a picture, so those
// three are checked for their end here; the other readers fail on truncation by themselves.
bool jpegHasEnd(const QByteArray& bytes) {
  // Walk the marker segments to the first scan, then look for the end-of-image marker after it.
  // Inside entropy-coded data a 0xFF is always followed by 0x00 or a restart marker, so the
  // pair FF D9 there can only be the real end.
  qsizetype at = 2;
  while (at + 4 <= bytes.size()) {
    if (quint8(bytes[at]) != 0xff) return false;
    const quint8 marker = quint8(bytes[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xda) return bytes.indexOf("\xff\xd9", at + 2) >= 0;
    if (marker == 0xd9) return false;  // ends before any scan
    if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const qsizetype length = (qsizetype(quint8(bytes[at + 2])) << 8) | quint8(bytes[at + 3]);
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

// A Huffman-coded JPEG spends at least one bit on every 8 × 8 block of its full-size component
// (the DC difference code is never empty), so a file smaller than that cannot fill its frame:
// a header claiming 16384² over a few kilobytes of data is refused before 1 GB is allocated
// for it. Arithmetic-coded and lossless frames are left to the reader and the end check.
bool jpegCanFillItsFrame(const QByteArray& bytes) {
  qsizetype at = 2;
  while (at + 4 <= bytes.size()) {
    if (quint8(bytes[at]) != 0xff) return false;
    const quint8 marker = quint8(bytes[at + 1]);
    if (marker == 0xff) {
      ++at;
      continue;
    }
    if (marker == 0xda || marker == 0xd9) return false;  // a scan or the end before any frame
    const qsizetype length = (qsizetype(quint8(bytes[at + 2])) << 8) | quint8(bytes[at + 3]);
    if (length < 2) return false;
    if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) {
      if (at + 9 > bytes.size()) return false;
      const qint64 height = (qint64(quint8(bytes[at + 5])) << 8) | quint8(bytes[at + 6]);
      const qint64 width = (qint64(quint8(bytes[at + 7])) << 8) | quint8(bytes[at + 8]);
      const qint64 blocks = ((width + 7) / 8) * ((height + 7) / 8);
      return qint64(bytes.size()) * 8 >= blocks;
    }
    if (marker >= 0xc3 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) return true;
    at += 2 + length;
  }
  return false;
}

// What the reader's header pass learns of a frame: its size, and the memory libjpeg holds beside
// the output rows. A progressive frame, or one whose components come in separate scans, keeps
// every coefficient of the picture (64 of 2 bytes per 8 × 8 block of each component) until the
// last scan: at 4:4:4 that is 6 bytes a pixel, more than the decoded picture itself.
struct JpegFrame {
  QSize size;  // empty for a file whose markers do not lead to a frame (decodeImage refuses it too)
  qint64 coefficientBytes = 0;
};

JpegFrame jpegFrame(const QByteArray& bytes) {
  JpegFrame frame;
  bool progressive = false;
  int components = 0;
  int horizontal[4] = {}, vertical[4] = {};
  qsizetype at = 2;
  while (at + 4 <= bytes.size()) {
    if (quint8(bytes[at]) != 0xff) return {};
    const quint8 marker = quint8(bytes[at + 1]);
    if (marker == 0xff) {
      ++at;
      continue;
    }
    if (marker == 0xd9) return {};
    const qsizetype length = (qsizetype(quint8(bytes[at + 2])) << 8) | quint8(bytes[at + 3]);
    if (length < 2) return {};
    if (marker == 0xda) {
      if (frame.size.isEmpty() || at + 5 > bytes.size()) return {};
      if (!progressive && quint8(bytes[at + 4]) >= components) return frame;
      int maxH = 1, maxV = 1;
      for (int c = 0; c < components; ++c) maxH = std::max(maxH, horizontal[c]), maxV = std::max(maxV, vertical[c]);
      for (int c = 0; c < components; ++c) {
        const qint64 width = (qint64(frame.size.width()) * horizontal[c] + maxH - 1) / maxH;
        const qint64 height = (qint64(frame.size.height()) * vertical[c] + maxV - 1) / maxV;
        frame.coefficientBytes += ((width + 7) / 8) * ((height + 7) / 8) * 128;
      }
      return frame;
    }
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      if (at + 10 > bytes.size()) return {};
      frame.size = QSize((int(quint8(bytes[at + 7])) << 8) | quint8(bytes[at + 8]),
                         (int(quint8(bytes[at + 5])) << 8) | quint8(bytes[at + 6]));
      progressive = (marker & 0x03) == 0x02;  // SOF2, SOF6, SOF10, SOF14
      components = std::min<int>(quint8(bytes[at + 9]), 4);
      for (int c = 0; c < components && at + 12 + 3 * c <= bytes.size(); ++c) {
        const quint8 sampling = quint8(bytes[at + 11 + 3 * c]);
        horizontal[c] = std::clamp(sampling >> 4, 1, 4);
        vertical[c] = std::clamp(sampling & 0x0f, 1, 4);
      }
    }
    at += 2 + length;
  }
  return {};
}

// The size in the IHDR chunk, which must come first; empty when it is not there.
QSize pngHeaderSize(const QByteArray& bytes) {
  if (!startsWith(bytes, 8, "\0\0\0\rIHDR") || bytes.size() < 24) return {};
  const auto bigEndian = [&bytes](qsizetype at) {
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint8(bytes[at + 3]);
  };
  const quint32 width = bigEndian(16), height = bigEndian(20);
  if (width > quint32(maxDecodedImageSide) || height > quint32(maxDecodedImageSide)) return {};
  return QSize(int(width), int(height));
}

// Follows the runs of an RLE8 or RLE4 bitmap (bottom-up rows) without drawing them. Qt's reader
// leaves untouched whatever the runs do not reach: data that ends early, an end-of-bitmap code
// before the last row, a row ended before its last pixel, or a delta that jumps over pixels
// would show the memory the picture was allocated in, so each of those refuses the file.
bool bmpRunsReachEveryRow(const QByteArray& bytes, qsizetype at, qint64 width, qint64 height, bool fourBit) {
  qint64 x = 0, y = 0;
  while (y < height) {
    if (at + 2 > bytes.size()) return false;
    const quint8 count = quint8(bytes[at]);
    const quint8 code = quint8(bytes[at + 1]);
    at += 2;
    if (count > 0) {
      x += count;
    } else if (code == 0) {  // end of row: the rest of a short row would stay unwritten
      if (x < width) return false;
      x = 0;
      ++y;
    } else if (code == 1) {  // end of bitmap
      return y == height - 1 && x >= width;
    } else if (code == 2) {  // delta: skips pixels, which then hold nothing the file says
      return false;
    } else {  // absolute run of `code` pixels, padded to a 16-bit boundary
      const qsizetype dataBytes = fourBit ? (code + 1) / 2 : code;
      at += (dataBytes + 1) & ~qsizetype(1);
      if (at > bytes.size()) return false;
      x += code;
    }
    if (y == height - 1 && x >= width) return true;  // the last row is full: a missing end code is harmless
  }
  return true;
}

bool bmpHasAllPixels(const QByteArray& bytes) {
  if (bytes.size() < 26) return false;
  const quint32 pixelOffset = littleEndian(bytes, 10, 4);
  const quint32 headerSize = littleEndian(bytes, 14, 4);
  qint64 width = 0, height = 0;
  quint32 bitsPerPixel = 0, compression = 0;
  if (headerSize == 12) {  // OS/2 core header
    width = littleEndian(bytes, 18, 2);
    height = littleEndian(bytes, 20, 2);
    bitsPerPixel = littleEndian(bytes, 24, 2);
  } else {
    // The Windows and OS/2 info headers; any other size is not a bitmap a writer made.
    const bool knownHeader = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
                             headerSize == 108 || headerSize == 124;
    if (!knownHeader || bytes.size() < 34) return false;
    width = qint32(littleEndian(bytes, 18, 4));
    height = std::abs(qint64(qint32(littleEndian(bytes, 22, 4))));  // negative: top-down rows
    bitsPerPixel = littleEndian(bytes, 28, 2);
    compression = littleEndian(bytes, 30, 4);
  }
  if (width <= 0 || height <= 0 || pixelOffset < 14 + headerSize || pixelOffset > quint64(bytes.size())) return false;
  if (compression > 6) return false;
  if (compression == 1 || compression == 2) return bmpRunsReachEveryRow(bytes, pixelOffset, width, height, compression == 2);
  // Embedded JPEG or PNG data have no fixed size; their readers stop at the end.
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (!uncompressed) return true;
  if (bitsPerPixel == 0 || bitsPerPixel > 64) return false;
  const qint64 rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
  return qint64(pixelOffset) + rowBytes * height <= bytes.size();
}

bool withinSizeLimits(QSize size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= maxDecodedImageSide &&
         size.height() <= maxDecodedImageSide &&
         qint64(size.width()) * size.height() <= qint64(maxDecodedImageSide) * maxDecodedImageSide;
}

// Follows the GIF block structure to the end of the first frame's data, the one frame shown.
// Qt's reader reports the first frame's size but allocates the whole logical screen, grown to
// hold the frame, so both are checked here before it runs.
bool gifFirstFrameFits(const QByteArray& bytes) {
  if (bytes.size() < 13) return false;
  const QSize screen(int(littleEndian(bytes, 6, 2)), int(littleEndian(bytes, 8, 2)));
  const quint8 screenFlags = quint8(bytes[10]);
  qsizetype at = 13 + ((screenFlags & 0x80) ? 3 * (qsizetype(2) << (screenFlags & 7)) : 0);
  const auto skipSubBlocks = [&] {
    while (at < bytes.size()) {
      const quint8 length = quint8(bytes[at++]);
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  while (at < bytes.size()) {
    const quint8 introducer = quint8(bytes[at++]);
    if (introducer == 0x21) {  // extension: label, then sub-blocks
      ++at;
      if (!skipSubBlocks()) return false;
    } else if (introducer == 0x2c) {  // image descriptor, local colour table, code size, data
      if (at + 9 > bytes.size()) return false;
      const int right = int(littleEndian(bytes, at, 2) + littleEndian(bytes, at + 4, 2));
      const int bottom = int(littleEndian(bytes, at + 2, 2) + littleEndian(bytes, at + 6, 2));
      if (!withinSizeLimits(QSize(std::max(right, screen.width()), std::max(bottom, screen.height())))) return false;
      const quint8 imageFlags = quint8(bytes[at + 8]);
      at += 9 + ((imageFlags & 0x80) ? 3 * (qsizetype(2) << (imageFlags & 7)) : 0) + 1;
      return skipSubBlocks();
    } else {
      return false;  // trailer or garbage before any frame
    }
  }
  return false;
}

std::optional<QImage> decodeWithQt(const QByteArray& bytes, const QByteArray& format) {
  const ReaderMessageScope messages;
  QBuffer buffer;
  buffer.setData(bytes);  // shares the bytes, no copy
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer, format);
  // Qt's PNG reader does not read eXIf; decodeImage applies it for every PNG path, so any
  // orientation Qt might read itself is left out here rather than applied twice.
  reader.setAutoTransform(format != "png");
  reader.setAllocationLimit(readerAllocationLimitMb);
  // Reading the header only; a file whose header cannot be read is damaged.
  if (!withinSizeLimits(reader.size())) return std::nullopt;
  if (format == "bmp" && !bmpHasAllPixels(bytes)) return std::nullopt;
  if (format == "gif" && !gifFirstFrameFits(bytes)) return std::nullopt;
  QImage image;
  // The header's size is a reader's claim, not a promise: check what actually came out.
  if (!reader.read(&image) || !withinSizeLimits(image.size())) return std::nullopt;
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

std::optional<QImage> decodeImage(const QByteArray& bytes) { return decodeImage(bytes, LargestDraw()); }

std::optional<QImage> decodeImage(const QByteArray& bytes, const LargestDraw& largestDraw) {
  // Colour profiles are parsed and converted outside the readers too; what Qt says about a
  // damaged one is no more the user's business than a reader's warning.
  const ReaderMessageScope messages;
  std::optional<QImage> decoded;
  if (looksLikeHeif(bytes)) {
    decoded = decodeHeif(bytes, maxDecodedImageSide);
  } else if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) {
    decoded = decodeWebp(bytes, maxDecodedImageSide);
  } else {
    const QByteArray format = qtFormatOf(bytes);
    if (format.isEmpty()) return std::nullopt;
    if (format == "png") {
      PngFastDecode fast = decodeCommonPng(bytes, maxDecodedImageSide);
      if (fast.outcome == PngFastDecode::Outcome::refused) return std::nullopt;
      if (fast.outcome == PngFastDecode::Outcome::decoded) decoded = std::move(fast.image);
      else decoded = decodePngWithLibpng(bytes, maxDecodedImageSide);
    } else {
      if (format == "jpeg") {
        // Every JPEG goes through libjpeg-turbo directly, which tells a cut-off file by itself.
        if (!(jpegHasEnd(bytes) && jpegCanFillItsFrame(bytes))) return std::nullopt;
        JpegFastDecode fast = decodeColourJpeg(bytes, maxDecodedImageSide, largestDraw);
        if (fast.outcome != JpegFastDecode::Outcome::decoded) return std::nullopt;
        decoded = std::move(fast.image);
      } else {
        if (format == "tiff") {
          TiffDeepDecode deep = decodeDeepTiff(bytes, maxDecodedImageSide);
          if (deep.outcome == TiffDeepDecode::Outcome::refused) return std::nullopt;
          if (deep.outcome == TiffDeepDecode::Outcome::decoded) decoded = std::move(deep.image);
        }
        if (!decoded) decoded = decodeWithQt(bytes, format);
      }
    }
    // Every PNG decode, whichever reader ran, gets its eXIf orientation here.
    if (decoded && format == "png") decoded = orientedByExif(std::move(*decoded), pngExifOrientation(bytes));
  }
  if (!decoded) return std::nullopt;
  QImage image = toPremultipliedSrgb(std::move(*decoded));
  if (image.isNull()) return std::nullopt;  // a conversion that could not allocate
  return image;
}

std::optional<qint64> decodePeakBytes(const QByteArray& bytes) {
  QSize size;
  int decodedBytesPerPixel = 4;
  qint64 extraBytes = 0;
  if (looksLikeHeif(bytes)) {
    size = heifPrimarySize(bytes).value_or(QSize());
  } else if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &features) ==
        VP8_STATUS_OK)
      size = QSize(features.width, features.height);
  } else if (const QByteArray format = qtFormatOf(bytes); format == "png" || format == "jpeg") {
    // Read here rather than by Qt's reader, whose first use loads every image format plugin
    // there is (some 10 ms) for a file the decoders of this system read themselves. Either
    // decoder gives 8 bits a channel.
    if (format == "png") {
      size = pngHeaderSize(bytes);
    } else {
      const JpegFrame frame = jpegFrame(bytes);
      size = frame.size;
      extraBytes = frame.coefficientBytes;
    }
  } else if (!format.isEmpty()) {
    const ReaderMessageScope messages;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer, format);
    size = reader.size();
    // Deep formats (16-bit PNG and TIFF) come out of their readers at 8 bytes a pixel.
    const QImage::Format decoded = reader.imageFormat();
    decodedBytesPerPixel = decoded == QImage::Format_Invalid ? 8 : std::max(4, QImage::toPixelFormat(decoded).bitsPerPixel() / 8);
    if (format == "tiff" && deepTiffSize(bytes)) decodedBytesPerPixel = 4;  // 16 bits reduced band by band
  }
  if (!withinSizeLimits(size)) return std::nullopt;
  return qint64(size.width()) * size.height() * (decodedBytesPerPixel + 4) + extraBytes;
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
