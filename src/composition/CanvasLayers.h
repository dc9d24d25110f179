#pragma once
// The layers of the composed picture, each painted into one band of device rows [y0, y1) of the
// canvas (band: a view of those rows), in the order they are listed. Private to the renderer.
#include <QImage>

namespace vantorel {

struct Frame;

// The background and its blooms, but inside the opaque plate.
void paintBackground(const Frame& f, QImage& band, int y0, int y1);
// The card group's shadow, but beneath the plate.
void paintShadow(const Frame& f, QImage& band, int y0, int y1);
// The plate's frosted material, but beneath the opaque screenshot.
void paintFrostedPlate(const Frame& f, QImage& band, int y0, int y1);
// The title bar's shade and its three dots, when the settings show it.
void paintTitleBar(const Frame& f, QImage& band, int y0, int y1);
// The screenshot, resampled into its rounded clip.
void paintScreenshot(const Frame& f, QImage& band, int y0, int y1);
// The 1-point line along the plate's outline, when the settings show it.
void paintBorder(const Frame& f, QImage& band, int y0, int y1);
// The canvas's rounded clip: transparent outside it, or laid over the frame's backdrop colour.
void paintCanvasOutline(const Frame& f, QImage& band, int y0, int y1);

}  // namespace vantorel
