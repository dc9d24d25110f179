#pragma once
// An independent oracle for resampled screenshots: the exact mean, in double precision, of the
// source over each device pixel's footprint at the image's true (fractional) position, and the
// PSNR of a rendered picture against it.
#include <QImage>
#include <QRect>
#include <QRectF>

namespace vantorel::testsupport {

// The exact area average of image (its whole area mapped onto frame, in device pixels, axis
// aligned) over the device pixels of region, as an image of region's size (premultiplied ARGB,
// rounded to the nearest level). region should lie inside frame.
[[nodiscard]] QImage exactAreaAverage(const QImage& image, const QRectF& frame, const QRect& region);

// PSNR in dB of rendered's colour channels over region against the exact area average; corners
// of the given radius (device pixels) are left out, since a clip rounds them. Infinite when equal.
[[nodiscard]] double areaAveragePsnr(const QImage& rendered, const QImage& image, const QRectF& frame,
                                     const QRect& region, double cornerRadius = 0);

}  // namespace vantorel::testsupport
