#pragma once
// A fast path for the part of a smoothly transformed image that lies well inside its clip: rows
// of whole pixels, sampled bilinearly along each row with fixed-point steps and blended with
// premultiplied source-over. The painter keeps only the antialiased rim around them.
#include <vector>

#include <QImage>
#include <QPoint>
#include <QTransform>

#include "raster/InteriorBands.h"
#include "system/VectorState.h"

namespace vantorel {

// Blends image, mapped by imageToDevice (image pixel coordinates to device pixels, affine), into
// the device pixels named by spans; target's top-left pixel is device pixel targetOrigin. A
// device pixel centre samples the image as the platform's bilinear filter does (pixel centres at
// half coordinates, the four nearest pixels weighted by distance). Taps falling outside the image
// repeat its edge pixels; spans outside target are cut to it. image must be ARGB32_Premultiplied
// or RGB32 and target ARGB32_Premultiplied; anything else draws nothing. form picks the kernels
// (the same pixels either way).
void drawBilinearSpans(QImage& target, QPoint targetOrigin, const QImage& image, const QTransform& imageToDevice,
                       const std::vector<InteriorBand>& spans, KernelForm form = bestKernelForm());

}  // namespace vantorel
