#pragma once
// Private to raster: the reduced grid that large blurs run on, shared by the blur, the soft
// shapes and the scale-up.
#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/Blur.h"

namespace vantorel {

// Reduced-resolution kernels stay at least this many reduced pixels wide (one standard
// deviation), which keeps the bilinear scale-up within 2/255 of the exact result.
inline constexpr double minimumReducedSigma = 3.5;

inline int reductionFactor(double sigma) { return std::max(1, int(std::floor(sigma / minimumReducedSigma))); }

// Area sampling onto the reduced grid and the bilinear scale-up each widen the blur a little;
// the reduced kernel is narrowed by as much so the total matches sigma.
inline double reducedSigma(double sigma, int factor) {
  if (factor == 1) return sigma;
  const double s = sigma / factor;
  return std::sqrt(std::max(0.0, s * s - 1.0 / 6.0));
}

// Where a device pixel centre falls on a reduced grid of the given factor whose top-left
// corner sits at origin: integer cell and weight towards the next cell.
struct Tap {
  int i0, i1;
  float w;
};

inline Tap tapFor(int pixel, int origin, int factor, int count) {
  const double u = (pixel + 0.5 - origin) / factor - 0.5;
  const int i = int(std::floor(u));
  const float w = float(u - i);
  return {std::clamp(i, 0, count - 1), std::clamp(i + 1, 0, count - 1), w};
}

// Separable Gaussian of a float plane (row major, w × h), in place.
// Lines are blurred independently, so threads > 1 shares each pass's lines out without changing
// a value.
void blurPlane(std::vector<float>& plane, int w, int h, double sigma, BlurEdges edges, int threads = 1);

}  // namespace vantorel
