#pragma once
// Bytes to image: every format Qt's readers and libheif decode, EXIF orientation applied,
// converted to sRGB, as premultiplied ARGB32. Anything else gives no image.
#include <functional>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "codecs/DecodeLimits.h"

namespace vantorel {

[[nodiscard]] std::optional<QImage> decodeImage(const QByteArray& bytes);

// Given a picture's full upright size, the largest size in pixels it will ever be drawn at.
using LargestDraw = std::function<QSize(QSize fullSize)>;

// For a caller that knows it will never draw the picture larger than largestDraw says (the
// command-line composer, whose one render is fixed): a codec that can reduce while decoding
// (JPEG, by 2, 4 or 8) then stops at the smallest reduction still at least that large on both
// sides, which is faster and lighter than decoding in full and scaling down afterwards. The
// picture keeps its aspect ratio up to the rounding of its reduced sides.
[[nodiscard]] std::optional<QImage> decodeImage(const QByteArray& bytes, const LargestDraw& largestDraw);

// Reads the whole file, then decodes it.
[[nodiscard]] std::optional<QImage> loadImage(const QString& path);

// Lower-case file extensions (no dot) of every format decodeImage accepts.
[[nodiscard]] QStringList decodableImageExtensions();

}  // namespace vantorel
