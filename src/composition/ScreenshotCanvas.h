#pragma once
// The composed picture: the screenshot on a frosted, shadowed, tilted card over the background.
// One renderer serves the preview and the export.
#include <QImage>
#include <QSizeF>
#include <optional>

#include "model/CaptureSettings.h"
#include "composition/CanvasRenderCache.h"
#include "composition/ScreenshotCanvasLayout.h"

class QPainter;

namespace vantorel {

// The largest picture render() makes, in device pixels (16384 × 16384, 1 GiB of ARGB); a larger
// request gives a null image rather than an allocation that could take the machine down.
inline constexpr qint64 maxCanvasPixels = qint64(1) << 28;

class ScreenshotCanvas {
 public:
  ScreenshotCanvas(QImage image, CaptureSettings settings);

  // Renders the canvas into a transparent image of size × scale pixels whose device pixel
  // ratio is scale. threads > 1 splits the work and joins it before returning.
  [[nodiscard]] QImage render(QSizeF size, double scale, int threads = 1) const;
  // The same picture, reusing and refreshing whatever layers cache holds (cache may be null).
  [[nodiscard]] QImage render(QSizeF size, double scale, int threads, CanvasRenderCache* cache) const;
  // The same picture painted into out, every pixel of it: out must be premultiplied ARGB32 of
  // framePixels(size, scale), for example a view of the pixels a window shows, so the frame needs
  // no buffer of its own and no copy. With a backdrop (an opaque colour), the picture comes out as
  // a painter would draw it over that colour: opaque, its rounded corners filled. False, with
  // nothing written, when out does not fit.
  [[nodiscard]] bool renderInto(QImage& out, QSizeF size, double scale, int threads, CanvasRenderCache* cache,
                                std::optional<QRgb> backdrop = std::nullopt) const;
  // The device pixels of a render of size points at scale; empty where render() gives a null image.
  [[nodiscard]] static QSize framePixels(QSizeF size, double scale);

  const QImage& image() const { return image_; }
  const CaptureSettings& settings() const { return settings_; }

 private:
  void paint(QImage& out, QSizeF size, double scale, int threads, CanvasRenderCache* cache,
             std::optional<QRgb> backdrop) const;

  QImage image_;
  CaptureSettings settings_;
};

}  // namespace vantorel
