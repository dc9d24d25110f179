#pragma once
// The level a screenshot is sampled from: the source itself or one of its reductions, kept in the
// cache between frames. Private to the renderer.
#include <QImage>
#include <QSizeF>

#include "composition/CanvasRenderCache.h"

namespace vantorel {

// Border of repeated pixels around the drawn screenshot level, so that the filter's taps behind
// the clip's antialiased edge find the screenshot's own edge pixels without a bounds test, and the
// vector loop may read a few pixels past its last tap.
inline constexpr int screenshotPad = 6;

// The level the screenshot is sampled from, inside a border of screenshotPad: the source, or for
// a large reduction its nearest exact halving (each a 2 × 2 average) that stays at least as
// large as the displayed frame (target, device pixels). Sampling is always one pass from there,
// straight into the frame at its fractional position: scaling to whole pixels first and then
// shifting would blend every column with its neighbour.
// Drawn once and upright, the level's border is left virtual (bordered == false): the upright
// sampler reads it without a copy of the whole level.
[[nodiscard]] QImage screenshotLevel(const QImage& image, QSizeF target, CanvasRenderCache::Screenshot* cache,
                                     bool bordered, int threads);

}  // namespace vantorel
