#pragma once
// Everything the bands of one frame share, computed once per render: the layout, the tilt, the
// screenshot's level and sampler, and the shapes and layers each band paints from (taken from
// the cache where their keys still match). Private to the renderer.
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QTransform>
#include <memory>
#include <optional>

#include "composition/CanvasCachedLayers.h"
#include "composition/ScreenshotCanvasLayout.h"
#include "model/CaptureSettings.h"
#include "raster/AreaScale.h"

namespace vantorel {

struct Frame {
  QSize pixels;
  double scale = 1;
  ScreenshotCanvasLayout layout;
  const CaptureSettings* settings = nullptr;
  QTransform tilt;      // logical, about the card centre
  QTransform toDevice;  // logical to canvas device pixels, without the tilt
  // Scale-ups of the reduced backdrop and of the plate's material (opaque, as the backdrop is).
  std::shared_ptr<const UpscaleAcross> backdrop, frosted;
  std::shared_ptr<const SoftShape> shadow;
  QPolygonF plateConvex;  // the plate in canvas device pixels (convex): it hides the backdrop and shadow
  QPainterPath plate;   // logical, untilted
  QPainterPath plateDevice;
  QRect plateDeviceBounds;
  QImage screenshot;             // the level, inside its border of repeated pixels
  int screenshotVirtualPad = 0;  // or the width of that border when it is only read as if there
  QTransform screenshotToDevice;  // its pixels (border included) to canvas device pixels
  bool screenshotUpright = true;  // no tilt: resampled row by row, separably
  RegionSampler screenshotSampler;  // upright, over the columns of screenshotDeviceBounds
  // Turned frames that follow a slider sample the level bilinearly: the box costs five times as
  // much per pixel, and within 2× of its size the bilinear filter still sees every level pixel.
  bool screenshotBilinear = false;
  bool screenshotOpaque = false;  // it hides whatever lies under its clip's interior
  QPainterPath screenshotClip;
  QPolygonF screenshotDevice;  // the clip in canvas device pixels (convex)
  QRect screenshotDeviceBounds;  // canvas device pixels the clip can touch
  std::shared_ptr<const ShapeCoverage> border;  // the 1-point line centred on the plate's outline, in canvas device pixels
  std::shared_ptr<const FrameOutlines> outlines;
  std::optional<QRgb> backdropColour;  // what the rounded clip's corners are laid over, if anything
};

// The layers of a cache a frame reads and refreshes; all null without a cache.
struct FrameCaches {
  CanvasRenderCache::Screenshot* screenshot = nullptr;
  CanvasRenderCache::Border* border = nullptr;
  CanvasRenderCache::Shadow* shadow = nullptr;
  CanvasRenderCache::Outlines* outlines = nullptr;
  CanvasRenderCache::Backdrops* backdrops = nullptr;
};

// A frame of size points at scale into pixels device pixels, its backdrop included.
[[nodiscard]] Frame prepareFrame(const QImage& image, const CaptureSettings& s, QSizeF size, double scale, QSize pixels,
                                 const FrameCaches& caches, int threads);

}  // namespace vantorel
