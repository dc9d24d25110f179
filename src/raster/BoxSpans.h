#pragma once
// The turned screenshot sampled once, straight from its source (or a halving of it), with the
// filter the untilted one gets: every device pixel is the mean of the image over a box of
// max(1, 1/k) image pixels along each image axis (k: device pixels per image pixel along it),
// centred on the pixel centre's position in the image. At no tilt that box is the pixel's exact
// footprint when reducing, and a linear interpolation when enlarging.
#include <vector>

#include <QImage>
#include <QPoint>
#include <QTransform>

#include "raster/InteriorBands.h"
#include "system/VectorState.h"

namespace vantorel {

// Blends image, mapped by imageToDevice (image pixel coordinates to device pixels, affine and
// invertible), into the device pixels named by spans; target's top-left pixel is device pixel
// targetOrigin. Taps outside the image repeat its edge pixels; spans outside target are cut to
// it. An opaque (RGB32) image is stored, any other is blended source-over. image must be
// ARGB32_Premultiplied or RGB32 and target ARGB32_Premultiplied; anything else draws nothing.
// form picks the kernels (the same pixels either way).
void drawBoxFilteredSpans(QImage& target, QPoint targetOrigin, const QImage& image, const QTransform& imageToDevice,
                          const std::vector<InteriorBand>& spans, KernelForm form = bestKernelForm());

// The same with the plain per-pixel loop only (KernelForm::scalar): the reference other
// samplers are tested against.
void drawBoxFilteredSpansReference(QImage& target, QPoint targetOrigin, const QImage& image,
                                   const QTransform& imageToDevice, const std::vector<InteriorBand>& spans);

}  // namespace vantorel
