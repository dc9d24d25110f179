#pragma once
// A rendered frame put over a solid backdrop straight into the pixels a widget paints on, with the
// result QPainter gives for filling the backdrop and drawing the frame over it. The raster painter
// splits every large fill and blend over Qt's own pool of threads, which on one core only adds a
// thread hand-off per slice; a preview frame is a copy where it is opaque and a short blend at its
// edges, done here on the calling thread.
#include <QImage>
#include <QRegion>
#include <optional>

namespace vantorel {

// Writes, inside region (target's pixels), frame placed with its top left at `at` over backdrop,
// and backdrop alone where the frame does not reach. frame is premultiplied ARGB32 (or RGB32);
// target is RGB32 or premultiplied ARGB32; backdrop is opaque. Returns false, having written
// nothing, for any other formats, so the caller paints with QPainter instead.
[[nodiscard]] bool paintFrameOverBackdrop(QImage& target, const QRegion& region, const QImage& frame, QPoint at,
                                          QRgb backdrop);

// A frame painted straight into the pixels it shows in: a premultiplied ARGB32 view of target's
// pixels in frame (which must lie inside target, a detached RGB32 or premultiplied ARGB32 image).
// What is drawn into it must be opaque, its soft edges already put over the backdrop.
[[nodiscard]] std::optional<QImage> frameArea(QImage& target, QRect frame);

// What paintFrameOverBackdrop writes around a frame: backdrop in region's pixels outside frame,
// which is left as it is. False, having written nothing, where paintFrameOverBackdrop would be.
[[nodiscard]] bool fillBackdropAround(QImage& target, const QRegion& region, QRect frame, QRgb backdrop);

// The rectangle of frame's pixels that are all opaque, in frame's pixels: every row below and
// above its rounded corners, less its outermost columns, which a fractional canvas width may
// leave partly covered. The corners are convex, so they reach deepest into the columns next to
// those; how deep is read from the frame itself. Empty when frame is not premultiplied ARGB32.
[[nodiscard]] QRect opaqueCore(const QImage& frame);

}  // namespace vantorel
