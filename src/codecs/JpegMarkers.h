#pragma once
// The marker segments of a JPEG file up to its first scan, walked once and read by everything
// that looks at a JPEG before or beside libjpeg: the checks that refuse a cut-off or impossible
// file, the memory estimate, and the EXIF block the decoder orients the picture by. Internal to
// the image decoder: callers use decodeImage.
#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

namespace vantorel {

struct JpegMarkers {
  // Where the first start-of-scan marker is; -1 when the segments before it are malformed or
  // cut short, or the image ends first. Nothing below is meaningful then.
  qsizetype scanAt = -1;
  int scanComponents = 0;  // in the first scan
  // The first start-of-frame marker (0xc0 to 0xcf, but for the table markers), 0 when no frame
  // comes before the scan, and what it says.
  quint8 frameMarker = 0;
  QSize frameSize;
  int components = 0;  // the first four are kept
  int horizontal[4] = {}, vertical[4] = {};  // sampling factors, each 1 to 4
  // The data of the first APP1 segment that starts with "Exif\0\0", inside the walked bytes;
  // empty when there is none.
  QByteArrayView exif;
};

[[nodiscard]] JpegMarkers readJpegMarkers(const QByteArray& bytes);

// libjpeg fills whatever is missing from a cut-off file with grey and reports success. A file
// still being written must not pass for a picture, so it needs an end-of-image marker after its
// first scan.
[[nodiscard]] bool jpegHasEnd(const QByteArray& bytes, const JpegMarkers& markers);

// Whether the file is large enough to fill its frame at all.
[[nodiscard]] bool jpegCanFillItsFrame(const QByteArray& bytes, const JpegMarkers& markers);

// The memory libjpeg holds beside the output rows, in bytes.
[[nodiscard]] qint64 jpegCoefficientBytes(const JpegMarkers& markers);

}  // namespace vantorel
