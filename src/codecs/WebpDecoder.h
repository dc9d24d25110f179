#pragma once
// WebP through libwebp: still images, and the first frame of an animation composited on a
// transparent canvas the way a player shows it. Internal to the image decoder.
#include <optional>

#include <QByteArray>
#include <QImage>

namespace vantorel {

// Non-premultiplied RGBA with the EXIF orientation applied, tagged with the file's ICC colour
// space when it has one. Nothing when the file is damaged or cut short (every pixel comes from
// the file or the transparent canvas), or when the canvas is larger than maxSide on either side.
[[nodiscard]] std::optional<QImage> decodeWebp(const QByteArray& bytes, int maxSide);

}  // namespace vantorel
