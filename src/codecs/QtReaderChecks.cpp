#include "codecs/QtReaderChecks.h"

#include <algorithm>
#include <cstdlib>

#include <QSize>

#include "codecs/DecodeLimits.h"

namespace vantorel {

namespace {

quint32 littleEndian(const QByteArray& bytes, qsizetype at, int length) {
  quint32 value = 0;
  for (int i = length - 1; i >= 0; --i) value = (value << 8) | quint8(bytes[at + i]);
  return value;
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

}  // namespace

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

// Follows the GIF block structure to the end of the first frame's data. Qt's reader reports the
// first frame's size but allocates the whole logical screen, grown to hold the frame, so both
// are checked here before it runs.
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
      if (!withinDecodeLimits(QSize(std::max(right, screen.width()), std::max(bottom, screen.height())))) return false;
      const quint8 imageFlags = quint8(bytes[at + 8]);
      at += 9 + ((imageFlags & 0x80) ? 3 * (qsizetype(2) << (imageFlags & 7)) : 0) + 1;
      return skipSubBlocks();
    } else {
      return false;  // trailer or garbage before any frame
    }
  }
  return false;
}

}  // namespace vantorel
