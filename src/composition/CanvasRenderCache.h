#pragma once
// The layers one renderer keeps between frames, held by whoever renders frame after frame.
#include <memory>

namespace vantorel {

// Each layer is keyed by exactly what it depends on (composition/CanvasLayerKeys.h), so a cached
// frame is the same picture as an uncached one, with one exception meant for frames that follow
// a slider: a turned screenshot is sampled from its level bilinearly instead of by the export's
// box (the same where it is enlarged, a little softer where it is reduced).
// A cache made for the live preview also scales the backdrop and the material up from 8 bits
// without dithering: the same look to within a level, at half the cost of a frame. The export's
// pixels come only from an exact cache or none.
// Not thread-safe: one cache per renderer, used by one render call at a time.
class CanvasRenderCache {
 public:
  enum class Use { exact, preview };
  explicit CanvasRenderCache(Use use = Use::exact);
  ~CanvasRenderCache();
  CanvasRenderCache(const CanvasRenderCache&) = delete;
  CanvasRenderCache& operator=(const CanvasRenderCache&) = delete;

  void clear();

  // Defined in composition/CanvasCachedLayers.h, for the renderer alone.
  struct Backdrops;   // background, blooms and material at reduced resolution, per size, scale and look
  struct Screenshot;  // reduced copies of one source image
  struct Frames;      // buffers of the last frames, painted again once their holders let go
  struct Border;      // the border's coverage, per plate outline on the canvas
  struct Shadow;      // the group's blurred alpha, per card shape, blur and place on the canvas
  struct Outlines;    // the coverage of every filled outline, per layout on the canvas

 private:
  friend class ScreenshotCanvas;
  Use use_;
  std::unique_ptr<Backdrops> backdrops_;
  std::unique_ptr<Screenshot> screenshot_;
  std::unique_ptr<Frames> frames_;
  std::unique_ptr<Border> border_;
  std::unique_ptr<Shadow> shadow_;
  std::unique_ptr<Outlines> outlines_;
};

}  // namespace vantorel
