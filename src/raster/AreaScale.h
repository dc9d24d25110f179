#pragma once
// Downscaling of 32-bit images by exact area averaging: every output pixel is the mean of the
// source area it covers. Written for speed on one core (no hidden worker threads), and split
// into bands of rows when the caller offers threads.
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <memory>

#include "system/VectorState.h"

namespace vantorel {

// An image of half the width and height (rounded down), each pixel the mean of a 2 × 2 block.
// image must be ARGB32_Premultiplied or RGB32; the result keeps its format.
[[nodiscard]] QImage halvedImage(const QImage& image);

// image averaged down to target pixels (neither side larger than the image's), inside a border of
// pad pixels that repeat the outermost ones, so a bilinear draw of the inner part never blends
// with anything outside it. image must be ARGB32_Premultiplied or RGB32; the result keeps its
// format and is null when target is empty or larger than the image.
// form picks the kernels (the same pixels either way).
[[nodiscard]] QImage areaScaled(const QImage& image, QSize target, int pad = 0, int threads = 1,
                                KernelForm form = bestKernelForm());

// The device pixels of region, for image (its whole area) placed on frame in device pixels (axis
// aligned, any fractional position and size), resampled in one pass: each pixel is the mean of
// the image over a box max(1, 1/k) image pixels wide centred on the pixel's centre, k being device
// pixels per image pixel along that axis. Reducing, that box is exactly the pixel's footprint;
// enlarging, it is a linear interpolation between pixel centres. Taps beyond the image repeat its
// edge. image must be ARGB32_Premultiplied or RGB32; the result has region's size and keeps the
// format; null for an empty region or frame. With pad, image is sampled as if it lay inside a
// border of pad pixels repeating its edge (as padded() makes, without the copy), and frame is
// where that larger image lies.
[[nodiscard]] QImage resampledRegion(const QImage& image, const QRectF& frame, const QRect& region, int pad = 0,
                                     KernelForm form = bestKernelForm());

// resampledRegion shared out by rows, as a renderer's bands ask for theirs: the taps across
// columns [left, left + width) are worked out once, and each call of rows() gives the same
// pixels as resampledRegion over those columns and its rows. Null (rows() gives a null image)
// where resampledRegion would give one. Immutable once made, so bands may share it.
class RegionSampler {
 public:
  RegionSampler() = default;
  RegionSampler(const QImage& image, const QRectF& frame, int left, int width, int pad = 0,
                KernelForm form = bestKernelForm());
  [[nodiscard]] bool isNull() const { return !plan_; }
  [[nodiscard]] QImage rows(int top, int height) const;
  // The same rows written where first points, stride bytes apart, in the image's format.
  void rowsInto(int top, int height, uchar* first, qsizetype stride) const;
  [[nodiscard]] int width() const;

 private:
  struct Plan;
  std::shared_ptr<const Plan> plan_;
};

// A copy of image inside a border of pad repeated pixels, as areaScaled makes.
[[nodiscard]] QImage padded(const QImage& image, int pad);

}  // namespace vantorel
