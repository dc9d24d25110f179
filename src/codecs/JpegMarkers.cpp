#include "codecs/JpegMarkers.h"

#include <algorithm>

namespace vantorel {

namespace {

bool isFrameMarker(quint8 marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Restart markers and TEM carry no length.
bool isStandalone(quint8 marker) { return (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01; }

quint32 bigEndian16(const QByteArray& bytes, qsizetype at) {
  return (quint32(quint8(bytes[at])) << 8) | quint8(bytes[at + 1]);
}

}  // namespace

JpegMarkers readJpegMarkers(const QByteArray& bytes) {
  JpegMarkers markers;
  qsizetype at = 2;
  while (at + 4 <= bytes.size()) {
    if (quint8(bytes[at]) != 0xff) return {};
    const quint8 marker = quint8(bytes[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd9) return {};  // ends before any scan
    if (isStandalone(marker)) {
      at += 2;
      continue;
    }
    const qsizetype length = bigEndian16(bytes, at + 2);
    if (length < 2) return {};
    if (marker == 0xda) {
      if (at + 5 > bytes.size()) return {};
      markers.scanAt = at;
      markers.scanComponents = quint8(bytes[at + 4]);
      return markers;
    }
    if (isFrameMarker(marker) && markers.frameMarker == 0) {
      if (at + 10 > bytes.size()) return {};
      markers.frameMarker = marker;
      markers.frameSize = QSize(int(bigEndian16(bytes, at + 7)), int(bigEndian16(bytes, at + 5)));
      markers.components = std::min<int>(quint8(bytes[at + 9]), 4);
      for (int c = 0; c < markers.components && at + 12 + 3 * c <= bytes.size(); ++c) {
        const quint8 sampling = quint8(bytes[at + 11 + 3 * c]);
        markers.horizontal[c] = std::clamp(sampling >> 4, 1, 4);
        markers.vertical[c] = std::clamp(sampling & 0x0f, 1, 4);
      }
    }
    const qsizetype dataLength = std::min(length - 2, bytes.size() - (at + 4));
    const QByteArrayView data(bytes.constData() + at + 4, dataLength);
    if (marker == 0xe1 && markers.exif.isEmpty() && data.size() > 6 && data.startsWith(QByteArrayView("Exif\0\0", 6)))
      markers.exif = data;
    at += 2 + length;
  }
  return {};
}

bool jpegHasEnd(const QByteArray& bytes, const JpegMarkers& markers) {
  // Inside entropy-coded data a 0xFF is always followed by 0x00 or a restart marker, so the
  // pair FF D9 there can only be the real end.
  return markers.scanAt >= 0 && bytes.indexOf("\xff\xd9", markers.scanAt + 2) >= 0;
}

// A Huffman-coded JPEG spends at least one bit on every 8 × 8 block of its full-size component
// (the DC difference code is never empty), so a file smaller than that cannot fill its frame:
// a header claiming 16384² over a few kilobytes of data is refused before 1 GB is allocated
// for it. Arithmetic-coded and lossless frames are left to the reader and the end check.
bool jpegCanFillItsFrame(const QByteArray& bytes, const JpegMarkers& markers) {
  if (markers.scanAt < 0 || markers.frameMarker == 0) return false;
  if (markers.frameMarker > 0xc2) return true;
  const qint64 blocks = ((qint64(markers.frameSize.width()) + 7) / 8) * ((qint64(markers.frameSize.height()) + 7) / 8);
  return qint64(bytes.size()) * 8 >= blocks;
}

// A progressive frame, or one whose components come in separate scans, keeps every coefficient
// of the picture (64 of 2 bytes per 8 × 8 block of each component) until the last scan: at
// 4:4:4 that is 6 bytes a pixel, more than the decoded picture itself.
qint64 jpegCoefficientBytes(const JpegMarkers& markers) {
  if (markers.scanAt < 0 || markers.frameSize.isEmpty()) return 0;
  const bool progressive = (markers.frameMarker & 0x03) == 0x02;  // SOF2, SOF6, SOF10, SOF14
  if (!progressive && markers.scanComponents >= markers.components) return 0;
  int maxH = 1, maxV = 1;
  for (int c = 0; c < markers.components; ++c) {
    maxH = std::max(maxH, markers.horizontal[c]);
    maxV = std::max(maxV, markers.vertical[c]);
  }
  qint64 bytes = 0;
  for (int c = 0; c < markers.components; ++c) {
    const qint64 width = (qint64(markers.frameSize.width()) * markers.horizontal[c] + maxH - 1) / maxH;
    const qint64 height = (qint64(markers.frameSize.height()) * markers.vertical[c] + maxV - 1) / maxV;
    bytes += ((width + 7) / 8) * ((height + 7) / 8) * 128;
  }
  return bytes;
}

}  // namespace vantorel
