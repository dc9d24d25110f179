#pragma once
// Private to raster: what the span loops (bilinear and box-filtered) share before they walk.
#include <optional>

#include <QImage>
#include <QTransform>

#include "system/VectorState.h"

namespace vantorel {

// The map from device to image pixels when image can be drawn into target by a span loop: an
// ARGB32_Premultiplied target, an ARGB32_Premultiplied or RGB32 image and an affine, invertible
// imageToDevice. Nothing otherwise. Clears the vector state for the loop that follows.
[[nodiscard]] inline std::optional<QTransform> spanLoopInverse(const QImage& target, const QImage& image,
                                                               const QTransform& imageToDevice) {
  const QImage::Format format = image.format();
  if (image.isNull() || target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied) return {};
  if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) return {};
  if (!imageToDevice.isAffine() || !imageToDevice.isInvertible()) return {};
  clearUpperVectorState();
  return imageToDevice.inverted();
}

}  // namespace vantorel
