#pragma once
// Row blends of finished layers: one layer over another, and the material's colour wash.
#include <QtGlobal>

#include "system/VectorState.h"

namespace vantorel {

// The rows' kernels, in each form (the same bytes either way).
struct PixelRowKernels {
  // A finished layer laid over another: premultiplied src source-over onto dst, each product
  // rounded to nearest, so a layer kept apart from its backdrop composites as a painter would.
  void (*over)(const quint32* src, quint32* dst, int count);
  // count premultiplied RGBA64 pixels, in place: the straight colour saturated about its luma (by
  // saturation, held to 0..1), mixed with white (white of it) and premultiplied again, each word
  // truncated and held to its alpha. Pixels of alpha 0 stay as they are.
  void (*saturateAndWash)(quint16* rgba, int count, float saturation, float white);
};
[[nodiscard]] const PixelRowKernels& pixelRowKernels(KernelForm form = bestKernelForm());

// The two through the table chosen for this CPU.
void overRow(const quint32* src, quint32* dst, int count);
void saturateAndWashRow(quint16* rgba, int count, float saturation, float white);

}  // namespace vantorel
