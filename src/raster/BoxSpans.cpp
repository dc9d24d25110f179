#include "raster/BoxSpans.h"

// Sections: the box's taps along one axis · one pixel, plain · one pixel, SSE2 · runs of pixels and
// their table of forms · the span walk.
//
// Positions walk in 16.16 fixed point; each axis has at most four taps (a box of up to three
// image pixels, which a level within 2× of its displayed size never exceeds), weighted in 1/2^14
// so that their sum is exact and a flat area stays exactly flat. The horizontal sums keep 1/128 of
// a level before the vertical ones, which is what lets the vector loop use 16-bit multiplies.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "raster/SpanLoops_p.h"
#include "system/VectorState.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

constexpr int fixedOne = 1 << 16;
constexpr int weightBits = 14;
constexpr int weightOne = 1 << weightBits;
constexpr int maxTaps = 4;

struct AxisTaps {
  int first = 0;
  int count = 0;
  int w[maxTaps] = {0, 0, 0, 0};
};

// The taps of a box of width `width` (16.16, at least one pixel, at most three) starting at
// `start` (16.16, in image pixels), weighted in 1/2^14. Every weight but the second is rounded
// down and the second takes the rest, so the sum is exact and no weight is negative.
inline AxisTaps axisTaps(qint64 start, int width, int normalise) {
  AxisTaps t;
  t.first = int(start >> 16);
  int f = int(start & 0xffff);
  int left = width;
  int sum = 0;
  for (int k = 0; k < maxTaps && left > 0; ++k) {
    const int covered = std::min(fixedOne - f, left);
    left -= covered;
    f = 0;
    t.w[k] = int((quint32(covered) * quint32(normalise)) >> 16);
    sum += t.w[k];
    t.count = k + 1;
  }
  if (t.count > 1) t.w[1] += weightOne - sum;
  else t.w[0] = weightOne;
  return t;
}

// The same for a box of at most two pixels, which has at most three taps: without a loop, for
// the vector path. Identical weights to axisTaps.
inline AxisTaps threeTaps(int start, int width, int normalise) {
  AxisTaps t;
  t.first = start >> 16;
  const int w0 = fixedOne - (start & 0xffff);
  const int rest = width - w0;
  const int w1 = std::min(rest, fixedOne);
  const int w2 = rest - w1;
  t.w[0] = int((quint32(w0) * quint32(normalise)) >> 16);
  t.w[2] = int((quint32(w2) * quint32(normalise)) >> 16);
  t.w[1] = rest > 0 ? weightOne - t.w[0] - t.w[2] : 0;
  if (rest <= 0) t.w[0] = weightOne;
  t.count = w2 > 0 ? 3 : rest > 0 ? 2 : 1;
  return t;
}

inline quint32 sourceOver(quint32 src, quint32 dst) {
  const quint32 ia = 255 - (src >> 24);
  quint32 rb = (dst & 0xff00ffu) * ia, ag = ((dst >> 8) & 0xff00ffu) * ia;
  rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return src + (rb | ag);
}

struct Source {
  const uchar* bits;
  qsizetype stride;
  int w, h;
};

// One pixel, every tap clamped to the image.
inline quint32 plainPixel(const Source& s, const AxisTaps& tx, const AxisTaps& ty) {
  qint32 acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < ty.count; ++j) {
    const int y = std::clamp(ty.first + j, 0, s.h - 1);
    const quint32* row = reinterpret_cast<const quint32*>(s.bits + s.stride * y);
    qint32 h[4] = {0, 0, 0, 0};
    for (int i = 0; i < tx.count; ++i) {
      const quint32 p = row[std::clamp(tx.first + i, 0, s.w - 1)];
      for (int c = 0; c < 4; ++c) h[c] += tx.w[i] * qint32((p >> (8 * c)) & 0xff);
    }
    for (int c = 0; c < 4; ++c) acc[c] += ty.w[j] * ((h[c] + 64) >> 7);
  }
  quint32 out = 0;
  for (int c = 0; c < 4; ++c) out |= quint32(std::clamp((acc[c] + (1 << 20)) >> 21, 0, 255)) << (8 * c);
  return out;
}

#ifdef __SSE2__
// One pixel of at most three taps each way, all inside the image, with a fourth pixel readable
// after the third tap of each row (it weighs nothing).
inline quint32 vectorPixel(const Source& s, const AxisTaps& tx, const AxisTaps& ty) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i w01 = _mm_set1_epi32(int(quint32(tx.w[0]) | (quint32(tx.w[1]) << 16)));
  const __m128i w2 = _mm_set1_epi32(tx.w[2]);
  const __m128i round7 = _mm_set1_epi32(64);
  const uchar* p = s.bits + s.stride * ty.first + qsizetype(tx.first) * 4;
  auto across = [&](const uchar* row) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i lo = _mm_unpacklo_epi8(x, zero), hi = _mm_unpackhi_epi8(x, zero);
    // (a0 b0 a1 b1 ...) pairs the same channel of neighbouring pixels for the multiply-add.
    const __m128i s01 = _mm_madd_epi16(_mm_unpacklo_epi16(lo, _mm_srli_si128(lo, 8)), w01);
    const __m128i s2 = _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), w2);
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(s01, s2), round7), 7);
  };
  const __m128i h0 = across(p);
  const __m128i h1 = ty.count > 1 ? across(p + s.stride) : zero;
  const __m128i h2 = ty.count > 2 ? across(p + 2 * s.stride) : zero;
  const __m128i v01 = _mm_packs_epi32(h0, h1), v2 = _mm_packs_epi32(h2, zero);
  const __m128i wy01 = _mm_set1_epi32(int(quint32(ty.w[0]) | (quint32(ty.w[1]) << 16)));
  const __m128i wy2 = _mm_set1_epi32(ty.w[2]);
  __m128i acc = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(v01, _mm_srli_si128(v01, 8)), wy01),
                              _mm_madd_epi16(_mm_unpacklo_epi16(v2, zero), wy2));
  acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << 20)), 21);
  const __m128i packed = _mm_packs_epi32(acc, acc);
  return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
}
#endif

// One device row's run of n pixels from out on: box starts at (u, v), stepped by (stepU, stepV),
// all in 16.16 image pixels.
struct Run {
  quint32* out;
  int n;
  qint64 u, v, stepU, stepV;
  int widthX, normX, widthY, normY;
  bool opaque;
};

// Both forms work on copies of the source and the run: the pixels they store could otherwise alias
// the integers they keep reading.
void plainRun(const Source& source, const Run& run) {
  const Source s = source;
  const Run r = run;
  qint64 u = r.u, v = r.v;
  for (int i = 0; i < r.n; ++i, u += r.stepU, v += r.stepV) {
    const quint32 px = plainPixel(s, axisTaps(u, r.widthX, r.normX), axisTaps(v, r.widthY, r.normY));
    r.out[i] = r.opaque ? (px | 0xff000000u) : sourceOver(px, r.out[i]);
  }
}

#ifdef __SSE2__
// A run whose boxes are at most two pixels wide and whose reads all lie inside the image.
void narrowRunSse2(const Source& source, const Run& run) {
  const Source s = source;
  const Run r = run;
  int iu = int(r.u), iv = int(r.v);
  const int su = int(r.stepU), sv = int(r.stepV);
  for (int i = 0; i < r.n; ++i, iu += su, iv += sv) {
    const quint32 px = vectorPixel(s, threeTaps(iu, r.widthX, r.normX), threeTaps(iv, r.widthY, r.normY));
    r.out[i] = r.opaque ? (px | 0xff000000u) : sourceOver(px, r.out[i]);
  }
}
#endif

// The run of narrow boxes inside the image; the plain form is the general loop.
struct BoxRuns {
  void (*narrow)(const Source& s, const Run& r);
};

const BoxRuns& boxRuns(KernelForm form) {
  static constexpr KernelTables<BoxRuns> tables{
      {plainRun},
      VANTOREL_SSE2_TABLE({narrowRunSse2})};
  return tables[form];
}

void drawSpans(QImage& target, QPoint targetOrigin, const QImage& image, const QTransform& imageToDevice,
               const std::vector<InteriorBand>& spans, KernelForm form) {
  const std::optional<QTransform> inverse = spanLoopInverse(target, image, imageToDevice);
  if (!inverse) return;
  const QTransform& toImage = *inverse;
  // Device pixels per image pixel along each image axis, hence the box's width there.
  const double kx = std::hypot(imageToDevice.m11(), imageToDevice.m12());
  const double ky = std::hypot(imageToDevice.m21(), imageToDevice.m22());
  if (!(kx > 0) || !(ky > 0) || !std::isfinite(kx) || !std::isfinite(ky)) return;
  const double bx = std::max(1.0, 1.0 / kx), by = std::max(1.0, 1.0 / ky);
  if (bx > 3 || by > 3) return;  // a level that far above its displayed size is never drawn
  const int widthX = int(std::lround(bx * fixedOne)), widthY = int(std::lround(by * fixedOne));
  const int normX = int(std::lround(double(1 << 30) / widthX)), normY = int(std::lround(double(1 << 30) / widthY));
  const double du = toImage.m11() * fixedOne, dv = toImage.m12() * fixedOne;
  if (!(std::abs(du) < 1e6 * fixedOne) || !(std::abs(dv) < 1e6 * fixedOne)) return;
  const bool opaque = image.format() == QImage::Format_RGB32;
  const Source s{image.constBits(), image.bytesPerLine(), image.width(), image.height()};
  const QRect bounds(targetOrigin, target.size());
  const qint64 stepU = std::llround(du), stepV = std::llround(dv);
  // Boxes of up to two pixels (every level within 2× of its size) take the vector path.
  const bool narrow = widthX <= 2 * fixedOne && widthY <= 2 * fixedOne;
  const BoxRuns& runs = boxRuns(form);

  for (const InteriorBand& band : spans) {
    const int x0 = std::max(band.x0, bounds.left()), x1 = std::min(band.x1, bounds.right() + 1);
    if (x1 <= x0) continue;
    const int yEnd = std::min(band.top + band.rows, bounds.bottom() + 1);
    for (int y = std::max(band.top, bounds.top()); y < yEnd; ++y) {
      // Where the boxes start: the pixel centre's image position less half the box.
      const QPointF centre = toImage.map(QPointF(x0 + 0.5, y + 0.5));
      const double su = (centre.x() - bx / 2) * fixedOne, sv = (centre.y() - by / 2) * fixedOne;
      if (!std::isfinite(su) || !std::isfinite(sv) || std::abs(su) > 1e15 || std::abs(sv) > 1e15) continue;
      qint64 u = std::llround(su), v = std::llround(sv);
      quint32* out = reinterpret_cast<quint32*>(target.scanLine(y - targetOrigin.y())) + (x0 - targetOrigin.x());
      const int n = x1 - x0;
      // The run is straight, so its taps (and the four-pixel reads) stay inside the image when
      // both of its ends do.
      const qint64 eu = u + qint64(n - 1) * stepU, ev = v + qint64(n - 1) * stepV;
      const bool inside = narrow && std::min(u, eu) >= 0 && std::min(v, ev) >= 0 &&
                          (std::max(u, eu) >> 16) + 4 <= s.w && (std::max(v, ev) >> 16) + 3 <= s.h &&
                          std::max(u, eu) < (qint64(1) << 31) && std::max(v, ev) < (qint64(1) << 31);
      const Run run{out, n, u, v, stepU, stepV, widthX, normX, widthY, normY, opaque};
      (inside ? runs.narrow : plainRun)(s, run);
    }
  }
}

}  // namespace

void drawBoxFilteredSpans(QImage& target, QPoint targetOrigin, const QImage& image, const QTransform& imageToDevice,
                          const std::vector<InteriorBand>& spans, KernelForm form) {
  drawSpans(target, targetOrigin, image, imageToDevice, spans, form);
}

void drawBoxFilteredSpansReference(QImage& target, QPoint targetOrigin, const QImage& image,
                                   const QTransform& imageToDevice, const std::vector<InteriorBand>& spans) {
  drawSpans(target, targetOrigin, image, imageToDevice, spans, KernelForm::scalar);
}

}  // namespace vantorel
