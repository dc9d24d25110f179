#pragma once
// The export picture: the composition laid out anew at 2400 × 1488 points, one pixel per point,
// encoded as PNG. The app's Export and the command-line composer both go through here, so they
// write the same bytes.
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include "Shared/composition/CaptureSettings.h"

namespace vantorel {

inline constexpr QSizeF exportCanvasSize{2400, 1488};

// threads: how many threads the render and the encoding may use inside the call (0: all cores).
[[nodiscard]] QImage renderExportImage(const QImage& screenshot, const CaptureSettings& settings, int threads = 0);
[[nodiscard]] std::optional<QByteArray> renderExportPng(const QImage& screenshot, const CaptureSettings& settings,
                                                        int threads = 0);

}  // namespace vantorel
