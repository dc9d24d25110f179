#pragma once
// The backdrop of a frame: the background with its blooms, and the plate's frosted material
// blurred from it, both painted at reduced resolution and scaled up across the canvas's device
// columns. Private to the renderer.
#include <QSizeF>

#include "composition/CanvasRenderCache.h"

namespace vantorel {

struct Frame;

// Sets f.backdrop and f.frosted: from the cache where it holds the frame's look, else painted
// (and kept there, with a cache).
void fillBackdrops(Frame& f, QSizeF size, int threads, CanvasRenderCache::Backdrops* cache);

}  // namespace vantorel
