#pragma once
// Bytes to image: every format Qt's readers and libheif decode, EXIF orientation applied,
// converted to sRGB, as premultiplied ARGB32. Anything else gives no image.
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace vantorel {

// The largest picture accepted, in pixels on either side; a header claiming more is refused
// before any pixel memory is allocated.
inline constexpr int maxDecodedImageSide = 16384;

[[nodiscard]] std::optional<QImage> decodeImage(const QByteArray& bytes);

// What decoding these bytes will hold in memory at its peak, read from the header alone: the
// decoder's output and the conversion to premultiplied sRGB, side by side. Nothing when the
// header says nothing usable (the decode will then fail too).
[[nodiscard]] std::optional<qint64> decodePeakBytes(const QByteArray& bytes);

// Reads the whole file, then decodes it.
[[nodiscard]] std::optional<QImage> loadImage(const QString& path);

// Lower-case file extensions (no dot) of every format decodeImage accepts.
[[nodiscard]] QStringList decodableImageExtensions();

}  // namespace vantorel
