#include "raster/BilinearSpans.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

#include "raster/SpanLoops_p.h"
#include "system/VectorState.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

constexpr int fixedOne = 1 << 16;

// Source position of a run of device pixels in 16.16 fixed point, offset so that the integer
// part names the upper-left tap.
struct Walk {
  qint64 u, v, du, dv;
};

inline quint32 lerpPixel(quint32 a, quint32 b, quint32 w) {  // w out of 256 towards b, rounded
  const quint32 rb = (((a & 0xff00ffu) * (256 - w) + (b & 0xff00ffu) * w + 0x800080u) >> 8) & 0xff00ffu;
  const quint32 ag = ((((a >> 8) & 0xff00ffu) * (256 - w) + ((b >> 8) & 0xff00ffu) * w) + 0x800080u) & 0xff00ff00u;
  return rb | ag;
}

// dst × (255 − alpha) / 255 as the vector loop rounds it: t = d × (255 − alpha) + 128, then
// (t + t / 256) / 256.
inline quint32 sourceOver(quint32 src, quint32 dst) {
  const quint32 ia = 255 - (src >> 24);
  quint32 rb = (dst & 0xff00ffu) * ia + 0x800080u, ag = ((dst >> 8) & 0xff00ffu) * ia + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
  ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
  return src + (rb | ag);
}

// Down each column first, then across, as the vector loop does: the two orders round differently.
inline quint32 bilinear(quint32 p00, quint32 p10, quint32 p01, quint32 p11, quint32 fx, quint32 fy) {
  return lerpPixel(lerpPixel(p00, p01, fy), lerpPixel(p10, p11, fy), fx);
}

// The careful loop: every tap clamped to the image. Used where a span reaches past the image.
void clampedRun(quint32* out, int count, const uchar* bits, qsizetype stride, int w, int h, Walk walk, bool opaque) {
  for (int i = 0; i < count; ++i, walk.u += walk.du, walk.v += walk.dv) {
    const qint64 fu = walk.u, fv = walk.v;
    const qint64 iu = fu >> 16, iv = fv >> 16;
    const int x0 = int(std::clamp<qint64>(iu, 0, w - 1)), x1 = int(std::clamp<qint64>(iu + 1, 0, w - 1));
    const int y0 = int(std::clamp<qint64>(iv, 0, h - 1)), y1 = int(std::clamp<qint64>(iv + 1, 0, h - 1));
    const quint32* r0 = reinterpret_cast<const quint32*>(bits + stride * y0);
    const quint32* r1 = reinterpret_cast<const quint32*>(bits + stride * y1);
    const quint32 fx = quint32(fu >> 8) & 0xff, fy = quint32(fv >> 8) & 0xff;
    const quint32 px = bilinear(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
    out[i] = opaque ? px : sourceOver(px, out[i]);
  }
}

// The walk of a run inside an image under 32768 pixels a side, whose positions fit 32 bits: small
// enough to pass in registers, as a run is often short (a tile's width) and the call frequent.
struct InnerWalk {
  int u, v, du, dv;
};

// Every tap of the run lies inside the image: no clamping.
template <bool opaque>
void innerRunScalar(quint32* out, int count, const uchar* bits, qsizetype stride, InnerWalk walk) {
  int u = walk.u, v = walk.v;
  const int du = walk.du, dv = walk.dv;
  for (int i = 0; i < count; ++i, u += du, v += dv) {
    const quint32* r0 = reinterpret_cast<const quint32*>(bits + stride * (v >> 16)) + (u >> 16);
    const quint32* r1 = reinterpret_cast<const quint32*>(reinterpret_cast<const uchar*>(r0) + stride);
    const quint32 fx = quint32(u >> 8) & 0xff, fy = quint32(v >> 8) & 0xff;
    const quint32 px = bilinear(r0[0], r0[1], r1[0], r1[1], fx, fy);
    out[i] = opaque ? px : sourceOver(px, out[i]);
  }
}

#ifdef __SSE2__
// The same two pixels per step.
template <bool opaque>
void innerRunSse2(quint32* out, int count, const uchar* bits, qsizetype stride, InnerWalk walk) {
  int u = walk.u, v = walk.v;
  const int du = walk.du, dv = walk.dv;
  int i = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);  // rounds each weighting instead of truncating it
  const __m128i low8 = _mm_set1_epi32(0xff);
  // a × (256 − w) + b × w is a × 256 + (b − a) × w; 16-bit lanes wrap in between but the result fits.
  auto lerp = [half](__m128i a, __m128i b, __m128i w) {
    const __m128i sum = _mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), w));
    return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
  };
  // The positions of the step's two pixels, [u, v, u + du, v + dv], walk in one register for the weights.
  __m128i walk2 = _mm_setr_epi32(u, v, u + du, v + dv);
  const __m128i step2 = _mm_setr_epi32(2 * du, 2 * dv, 2 * du, 2 * dv);
  const uchar* const base = bits;
  const qsizetype pitch = stride;
  for (; i + 2 <= count; i += 2) {
    const __m128i f = _mm_and_si128(_mm_srli_epi32(walk2, 8), low8);
    const __m128i f16 = _mm_packs_epi32(f, f);  // fx0 fy0 fx1 fy1, twice
    const __m128i wyA = _mm_shuffle_epi32(_mm_shufflelo_epi16(f16, 0x55), 0x44);
    const __m128i wyB = _mm_shuffle_epi32(_mm_shufflelo_epi16(f16, 0xff), 0x44);
    const __m128i wx = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f16, 0x00), 0xaa);
    walk2 = _mm_add_epi32(walk2, step2);
    const uchar* pa = base + pitch * (v >> 16) + qsizetype(u >> 16) * 4;
    const uchar* pb = base + pitch * ((v + dv) >> 16) + qsizetype((u + du) >> 16) * 4;
    const __m128i a = lerp(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa)), zero),
                           _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa + pitch)), zero), wyA);
    const __m128i b = lerp(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb)), zero),
                           _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + pitch)), zero), wyB);
    __m128i px = lerp(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), wx);
    __m128i* dst = reinterpret_cast<__m128i*>(out + i);
    if constexpr (!opaque) {
      // dst × (255 − alpha) / 255, rounded, plus the premultiplied source.
      const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(dst), zero);
      const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xff), 0xff);
      __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), alpha)), _mm_set1_epi16(128));
      t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
      px = _mm_add_epi16(px, t);
    }
    _mm_storel_epi64(dst, _mm_packus_epi16(px, px));
    u += 2 * du;
    v += 2 * dv;
  }
  innerRunScalar<opaque>(out + i, count - i, bits, stride, InnerWalk{u, v, du, dv});
}
#endif

// The inner runs, onto an opaque image (stored) and a translucent one (blended).
struct InnerRuns {
  void (*opaque)(quint32* out, int count, const uchar* bits, qsizetype stride, InnerWalk walk);
  void (*over)(quint32* out, int count, const uchar* bits, qsizetype stride, InnerWalk walk);
};

const InnerRuns& innerRuns(KernelForm form) {
  static constexpr KernelTables<InnerRuns> tables{
      {innerRunScalar<true>, innerRunScalar<false>},
      VANTOREL_SSE2_TABLE({innerRunSse2<true>, innerRunSse2<false>})};
  return tables[form];
}

}  // namespace

void drawBilinearSpans(QImage& target, QPoint targetOrigin, const QImage& image, const QTransform& imageToDevice,
                       const std::vector<InteriorBand>& spans, KernelForm form) {
  const std::optional<QTransform> inverse = spanLoopInverse(target, image, imageToDevice);
  if (!inverse) return;
  const QTransform& toImage = *inverse;
  const double du = toImage.m11() * fixedOne, dv = toImage.m12() * fixedOne;
  if (!(std::abs(du) < 1e6 * fixedOne) || !(std::abs(dv) < 1e6 * fixedOne)) return;  // nothing sensible to sample
  const bool opaque = image.format() == QImage::Format_RGB32;
  const int w = image.width(), h = image.height();
  const uchar* bits = image.constBits();
  const qsizetype stride = image.bytesPerLine();
  // The fast loop walks in 32-bit fixed point; larger images take the careful one.
  const bool small = w < 32768 && h < 32768;
  const qint64 limitU = qint64(w - 1) * fixedOne, limitV = qint64(h - 1) * fixedOne;
  const QRect bounds(targetOrigin, target.size());
  const InnerRuns& runs = innerRuns(form);

  // A turned row walks across many image rows; taken in columns of tileWidth device pixels, the
  // image rows a tile reads stay in the cache from one device row to the next. A run's positions
  // are stepped from its own start whatever the tile, so the tiling never changes a pixel.
  constexpr int tileWidth = 96;
  int tileLeft = INT_MAX, tileRight = INT_MIN;
  for (const InteriorBand& band : spans) {
    tileLeft = std::min(tileLeft, std::max(band.x0, bounds.left()));
    tileRight = std::max(tileRight, std::min(band.x1, bounds.right() + 1));
  }
  for (int t0 = tileLeft; t0 < tileRight; t0 += tileWidth) {
    const int t1 = t0 + tileWidth;
    for (const InteriorBand& band : spans) {
      const int x0 = std::max(band.x0, bounds.left()), x1 = std::min(band.x1, bounds.right() + 1);
      const int from = std::max(x0, t0), to = std::min(x1, t1);
      if (to <= from) continue;
      const int yEnd = std::min(band.top + band.rows, bounds.bottom() + 1);
      for (int y = std::max(band.top, bounds.top()); y < yEnd; ++y) {
        const QPointF start = toImage.map(QPointF(x0 + 0.5, y + 0.5)) - QPointF(0.5, 0.5);
        const double su = start.x() * fixedOne, sv = start.y() * fixedOne;
        if (!std::isfinite(su) || !std::isfinite(sv) || std::abs(su) > 1e15 || std::abs(sv) > 1e15) continue;
        // Weights keep 8 bits of the position; half of their last step makes that a rounding.
        Walk walk{std::llround(su) + 128, std::llround(sv) + 128, std::llround(du), std::llround(dv)};
        walk.u += qint64(from - x0) * walk.du;
        walk.v += qint64(from - x0) * walk.dv;
        quint32* out = reinterpret_cast<quint32*>(target.scanLine(y - targetOrigin.y())) + (from - targetOrigin.x());
        // The run is straight, so its taps lie inside the image when both of its ends do.
        const qint64 n = to - from - 1, eu = walk.u + n * walk.du, ev = walk.v + n * walk.dv;
        const bool inside = small && std::min(walk.u, eu) >= 0 && std::min(walk.v, ev) >= 0 &&
                            std::max(walk.u, eu) < limitU && std::max(walk.v, ev) < limitV;
        if (!inside) {
          clampedRun(out, to - from, bits, stride, w, h, walk, opaque);
          continue;
        }
        const InnerWalk inner{int(walk.u), int(walk.v), int(walk.du), int(walk.dv)};
        (opaque ? runs.opaque : runs.over)(out, to - from, bits, stride, inner);
      }
    }
  }
}

}  // namespace vantorel
