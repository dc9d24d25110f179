#pragma once
// EXIF orientation for the formats whose Qt readers leave it alone (PNG's eXIf chunk, WebP's
// EXIF chunk). Internal to the image decoder: callers use decodeImage.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace vantorel {

// The orientation (1 to 8) in an EXIF block, which is a TIFF structure optionally preceded by
// the "Exif\0\0" marker some writers copy over from JPEG; 1 when absent, unreadable or invalid.
[[nodiscard]] int exifOrientation(QByteArrayView exif);

// The orientation in a PNG file's eXIf chunk; 1 when there is none.
[[nodiscard]] int pngExifOrientation(const QByteArray& png);

// The image turned and mirrored so that it shows upright, as a viewer honouring the tag shows it.
[[nodiscard]] QImage orientedByExif(QImage image, int orientation);

}  // namespace vantorel
