#pragma once
// The largest picture any decoder here accepts.
#include <QSize>
#include <QtGlobal>

namespace vantorel {

// The largest picture accepted, in pixels on either side; a header claiming more is refused
// before any pixel memory is allocated.
inline constexpr int maxDecodedImageSide = 16384;

[[nodiscard]] inline bool withinDecodeLimits(QSize size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= maxDecodedImageSide &&
         size.height() <= maxDecodedImageSide &&
         qint64(size.width()) * size.height() <= qint64(maxDecodedImageSide) * maxDecodedImageSide;
}

}  // namespace vantorel
