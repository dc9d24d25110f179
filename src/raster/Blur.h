#pragma once
// Gaussian blur of images (standard deviation = the radius), run on a reduced grid for large radii.
// A large radius is never blurred at full resolution: the image is averaged onto a grid where the
// kernel is a few pixels wide and scaled back up bilinearly, which stays within 2/255 of the
// exact Gaussian because a blurred layer has no detail finer than its radius.
#include <QImage>

#include "system/VectorState.h"

namespace vantorel {

// What a blur sees beyond the image's edges.
enum class BlurEdges {
  transparent,  // nothing: content fades out towards the edges
  extend,       // the edge pixels repeat: a backdrop stays opaque up to its edges
};

// A copy of a premultiplied image blurred by a Gaussian of standard deviation sigma pixels, its
// work shared out over up to threads threads (the pixels do not depend on how many).
[[nodiscard]] QImage gaussianBlurred(const QImage& image, double sigma, BlurEdges edges = BlurEdges::transparent,
                                     int threads = 1);

// The blur's row kernel, in each form (the same floats either way).
struct BlurKernels {
  // One line of a separable Gaussian: out[i] = the sum over t in [0, 2r] of line[i + t] × k[t],
  // in that order, or line[i] itself where runEnd[i] (the end of the run of equal values starting
  // there) lies past i + 2r, the window being flat.
  void (*line)(const float* line, const int* runEnd, const float* k, int r, int length, float* out);
};
[[nodiscard]] const BlurKernels& blurKernels(KernelForm form = bestKernelForm());

}  // namespace vantorel
