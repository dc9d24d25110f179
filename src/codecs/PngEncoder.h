#pragma once
// Rendered pixels to a standard RGBA PNG file.
#include <optional>

#include <QByteArray>
#include <QImage>

namespace vantorel {

// The complete PNG file for image, or nothing when encoding fails. threads > 1 splits the work
// into bands joined into one valid stream before returning.
[[nodiscard]] std::optional<QByteArray> encodePng(const QImage& image, int threads = 1);

}  // namespace vantorel
