#include "codecs/ExifOrientation.h"

#include <QTransform>

namespace vantorel {

namespace {

quint32 readUnsigned(QByteArrayView bytes, qsizetype at, int length, bool bigEndian) {
  quint32 value = 0;
  for (int i = 0; i < length; ++i) {
    const quint32 byte = quint8(bytes[at + (bigEndian ? i : length - 1 - i)]);
    value = (value << 8) | byte;
  }
  return value;
}

}  // namespace

int exifOrientation(QByteArrayView exif) {
  if (exif.startsWith(QByteArrayView("Exif\0\0", 6))) exif = exif.sliced(6);
  if (exif.size() < 8) return 1;
  bool bigEndian;
  if (exif.startsWith("MM")) bigEndian = true;
  else if (exif.startsWith("II")) bigEndian = false;
  else return 1;
  if (readUnsigned(exif, 2, 2, bigEndian) != 42) return 1;
  // Only the first directory describes the main image; the orientation tag lives there.
  const quint32 directory = readUnsigned(exif, 4, 4, bigEndian);
  if (directory > quint64(exif.size()) - 2) return 1;
  const quint32 count = readUnsigned(exif, directory, 2, bigEndian);
  for (quint32 i = 0; i < count; ++i) {
    const qint64 entry = qint64(directory) + 2 + qint64(i) * 12;
    if (entry + 12 > exif.size()) return 1;
    if (readUnsigned(exif, entry, 2, bigEndian) != 0x0112) continue;
    // A SHORT, stored in the first two bytes of the value field.
    if (readUnsigned(exif, entry + 2, 2, bigEndian) != 3) return 1;
    const quint32 value = readUnsigned(exif, entry + 8, 2, bigEndian);
    return value >= 1 && value <= 8 ? int(value) : 1;
  }
  return 1;
}

int pngExifOrientation(const QByteArray& png) {
  // Chunks follow the 8-byte signature: length, type, data, CRC. Writers place eXIf before or
  // after the image data, so the whole chunk list is walked up to IEND.
  qint64 at = 8;
  while (at + 8 <= png.size()) {
    const qint64 length = readUnsigned(png, at, 4, true);
    const QByteArrayView type(png.constData() + at + 4, 4);
    if (at + 8 + length > png.size()) return 1;
    if (type == "eXIf") return exifOrientation(QByteArrayView(png.constData() + at + 8, length));
    if (type == "IEND") return 1;
    at += 12 + length;
  }
  return 1;
}

QImage orientedByExif(QImage image, int orientation) {
  // Values 2 to 8: mirror, 180°, flip, transpose, 90° clockwise, transverse, 270° clockwise.
  // Mirroring comes first, then the quarter turn, which is how the tag composes them.
  const bool mirror = orientation == 2 || orientation == 7;
  const bool flip = orientation == 4 || orientation == 5;
  if (orientation == 3) return image.mirrored(true, true);
  if (mirror || flip) image = image.mirrored(mirror, flip);
  if (orientation >= 5 && orientation <= 7) return image.transformed(QTransform().rotate(90));
  if (orientation == 8) return image.transformed(QTransform().rotate(270));
  return image;
}

}  // namespace vantorel
