/*
 * Clamps the offered width into sizes: 1000 gives a 936 × 580.32 canvas and a margin of 40.
 */
#include "window/PreviewGeometry.h"

#include <algorithm>

namespace vantorel {

QSizeF canvasSize(QSizeF offered) {
  const double width = std::min(std::max(offered.width() - 64, 680.0), 1180.0);
  return {width, width * 0.62};
}

double previewPadding(QSizeF offered) { return std::min(std::max(offered.width() * 0.04, 22.0), 46.0); }

}  // namespace vantorel
