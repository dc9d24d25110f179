#pragma once
// The export picture: the composition laid out anew at 2400 × 1488 points, one pixel per point,
// encoded as PNG. The app's Export and the command-line composer both go through here, so they
// write the same bytes; the composer can also ask for another canvas size and pixel density.
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include "model/CaptureSettings.h"

namespace vantorel {

inline constexpr QSizeF exportCanvasSize{2400, 1488};

// threads: how many threads the render and the encoding may use inside the call (0: all cores).
[[nodiscard]] QImage renderExportImage(const QImage& screenshot, const CaptureSettings& settings, int threads = 0);
[[nodiscard]] std::optional<QByteArray> renderExportPng(const QImage& screenshot, const CaptureSettings& settings,
                                                        int threads = 0);

// The same composition laid out at canvas points (lengths stay absolute, as in the preview) and
// rendered at scale pixels per point: canvas × scale pixels.
[[nodiscard]] std::optional<QByteArray> renderCanvasPng(const QImage& screenshot, const CaptureSettings& settings,
                                                        QSizeF canvas, double scale, int threads = 0);

// The size in pixels at which a screenshot of image pixels is drawn into that render: what a
// decoder that can reduce while decoding needs to stay at least as large as.
[[nodiscard]] QSize screenshotPixelsInCanvas(QSize image, const CaptureSettings& settings, QSizeF canvas, double scale);

}  // namespace vantorel
