#pragma once
// What each layer of a CanvasRenderCache holds, beside the key it was made for. Private to the
// renderer: callers see only the cache object.
#include <QImage>
#include <array>
#include <memory>
#include <vector>

#include "composition/CanvasLayerKeys.h"
#include "composition/CanvasRenderCache.h"
#include "raster/ShapeCoverage.h"
#include "raster/ScaleUp.h"
#include "raster/SoftShapes.h"

namespace vantorel {

// One look of the backdrop. Everything here is at reduced resolution: each band scales up only
// the pixels that show, so a change of preset costs a reduced repaint, and a return to a recent
// preset costs nothing.
struct BackdropLayer {
  BackdropKey key;
  QImage low;         // background and blooms
  QImage frostedLow;  // the plate's material
  // Both interpolated across the canvas's device columns once: a frame only blends rows.
  std::shared_ptr<const UpscaleAcross> backdrop, frosted;
};

// The antialiased outlines a frame fills, in canvas device pixels, tilted where they turn.
struct FrameOutlines {
  ShapeCoverage canvas;  // the rounded clip of the whole picture
  ShapeCoverage plate;
  ShapeCoverage screenshot;  // its rounded clip
  ShapeCoverage bar;
  std::array<ShapeCoverage, 3> dots;
};

struct CanvasRenderCache::Backdrops {
  bool plain = false;  // reduced images at 8 bits, scaled up without dithering
  static constexpr size_t capacity = 8;  // every preset, with a bloom switch or a resize to spare
  static constexpr size_t wideKept = 2;  // the look in use and the one before it
  std::vector<BackdropLayer> layers;     // most recently used first
};

struct CanvasRenderCache::Frames {
  std::array<QImage, 2> buffers;  // one can be on screen while the other is painted
};

struct CanvasRenderCache::Border {
  BorderKey key;
  std::shared_ptr<const ShapeCoverage> coverage;
};

struct CanvasRenderCache::Shadow {
  ShadowKey key;
  std::shared_ptr<const SoftShape> shape;
};

struct CanvasRenderCache::Outlines {
  OutlinesKey key;
  std::shared_ptr<const FrameOutlines> shapes;
};

struct CanvasRenderCache::Screenshot {
  qint64 sourceKey = 0;
  QImage source;               // premultiplied copy of the screenshot
  bool opaque = false;         // every pixel of source has full alpha
  QImage sourcePixels;         // what source reads when it is an opaque view of an alpha-format screenshot
  std::vector<QImage> halves;  // successive halvings, for large downscales
  std::vector<QImage> padded;  // the source ([0]) and its halvings, with a border of repeated pixels
  // The preview's levels also step by √2 between halvings (each one area-averaged from the
  // halving above it, already padded), so a turned frame is never drawn reduced by more than
  // √2 and the span loop takes all of its interior.
  bool rootTwoSteps = false;
  std::vector<QImage> between;
};

}  // namespace vantorel
