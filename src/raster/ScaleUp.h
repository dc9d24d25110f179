#pragma once
// The bilinear scale-up of a reduced grid (a blurred layer) back to device pixels.
#include <QImage>
#include <QPoint>

#include "system/VectorState.h"

namespace vantorel {

// The scale-up's row kernels, in each form (the same bytes either way).
struct ScaleUpKernels {
  // One reduced row across: out[x] = low[i0[x]] and low[i1[x]] mixed, w[x] out of 256 towards
  // the second.
  void (*across)(const quint32* low, const int* i0, const int* i1, const quint32* w, int count, quint32* out);
  // The same across a reduced row of 16 bits a channel (RGBA64): each channel rounded to the
  // nearest.
  void (*acrossDeep)(const quint16* low, const int* i0, const int* i1, const quint32* w, int count, quint16* out);
  // Two interpolated rows mixed, wy out of 256 towards lower.
  void (*blendRows)(const quint32* upper, const quint32* lower, quint32 wy, int count, quint32* out);
  // Two interpolated 16-bit rows (RGBA64) mixed, wy (0..1) towards lower, into count ARGB32
  // pixels in levels plus the dither offset of their column (offsets[column & 7], from column x
  // on), truncated and held to 0..255.
  void (*deepBlend)(const quint16* upper, const quint16* lower, float wy, const float offsets[8], int x, int count,
                    quint32* out);
};
[[nodiscard]] const ScaleUpKernels& scaleUpKernels(KernelForm form = bestKernelForm());

// Fills out (premultiplied ARGB32) by bilinear scale-up of low, whose pixel (i, j) covers device
// pixels [i, i + 1) × [j, j + 1) × factor; out's top-left pixel is device pixel outOrigin. Edge
// pixels repeat.
void upscaleBilinear(const QImage& low, int factor, QImage& out, QPoint outOrigin, KernelForm form = bestKernelForm());

// The same scale-up in two passes, for painting only the parts of each row that show: every
// reduced row interpolated across device columns [x0, x1) once, then any device row blended from
// the two it lies between. A low image of 16 bits a channel (RGBA64_Premultiplied) keeps that
// precision up to the last step and is dithered to 8 bits at each device pixel. Prepared once, it
// serves many frames and bands (const, so bands may read it in parallel).
class UpscaleAcross {
 public:
  UpscaleAcross() = default;
  UpscaleAcross(const QImage& low, int factor, int x0, int x1, int threads = 1, KernelForm form = bestKernelForm());
  // Writes device pixels [from, to) of device row y (cut to the prepared columns) to out, whose
  // first element is device column from.
  void row(int y, int from, int to, quint32* out) const;
  [[nodiscard]] bool isNull() const { return rows_.isNull(); }

 private:
  // Device row y's pixels [from, to) from reduced rows i0 and i1, w towards i1.
  void deepRow(int i0, int i1, float w, int y, int from, int to, quint32* out) const;

  const ScaleUpKernels* kernels_ = nullptr;
  QImage rows_;  // one interpolated row per reduced row
  int x0_ = 0;
  int factor_ = 1;
  bool deep_ = false;  // 16 bits a channel, dithered to 8 at each device pixel
};

}  // namespace vantorel
