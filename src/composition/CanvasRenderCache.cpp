/*
 * Owns the layers kept between frames; construction and clear() leave the same empty state, set up
 * for the cache's use.
 */
#include "composition/CanvasRenderCache.h"

#include "composition/CanvasCachedLayers.h"

namespace vantorel {

CanvasRenderCache::CanvasRenderCache(Use use)
    : use_(use), backdrops_(std::make_unique<Backdrops>()), screenshot_(std::make_unique<Screenshot>()),
      frames_(std::make_unique<Frames>()), border_(std::make_unique<Border>()), shadow_(std::make_unique<Shadow>()),
      outlines_(std::make_unique<Outlines>()) {
  clear();
}

// Defaulted here, where the layer structs are complete: unique_ptr cannot delete the header's
// forward-declared types.
CanvasRenderCache::~CanvasRenderCache() = default;

void CanvasRenderCache::clear() {
  *backdrops_ = Backdrops{};
  // Must follow the assignment, which overwrites the flag too.
  backdrops_->plain = use_ == Use::preview;
  *screenshot_ = Screenshot{};
  screenshot_->rootTwoSteps = use_ == Use::preview;
  *frames_ = Frames{};
  *border_ = Border{};
  *shadow_ = Shadow{};
  *outlines_ = Outlines{};
}

}  // namespace vantorel
