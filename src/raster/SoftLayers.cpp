#include "raster/SoftLayers.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "raster/Dither.h"
#include "system/VectorState.h"
#include "system/Workers.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

// Reduced-resolution kernels stay at least this many reduced pixels wide (one standard
// deviation), which keeps the bilinear scale-up within 2/255 of the exact result.
constexpr double minimumReducedSigma = 3.5;

int reductionFactor(double sigma) { return std::max(1, int(std::floor(sigma / minimumReducedSigma))); }

// Area sampling onto the reduced grid and the bilinear scale-up each widen the blur a little;
// the reduced kernel is narrowed by as much so the total matches sigma.
double reducedSigma(double sigma, int factor) {
  if (factor == 1) return sigma;
  const double s = sigma / factor;
  return std::sqrt(std::max(0.0, s * s - 1.0 / 6.0));
}

std::vector<float> gaussianKernel(double sigma) {
  const int radius = std::max(1, int(std::ceil(4 * sigma)));
  std::vector<float> k(size_t(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-0.5 * i * i / (sigma * sigma));
    k[size_t(i + radius)] = float(v);
    sum += v;
  }
  for (float& v : k) v = float(v / sum);
  return k;
}

}  // namespace

void gaussianLineScalar(const float* line, const int* runEnd, const float* k, int r, int from, int length, float* out) {
  for (int i = from; i < length; ++i) {
    const float* src = line + i;
    if (runEnd[i] > i + 2 * r) {
      out[i] = src[0];
      continue;
    }
    float acc = 0;
    for (int t = 0; t <= 2 * r; ++t) acc += src[t] * k[t];
    out[i] = acc;
  }
}

void gaussianLine(const float* line, const int* runEnd, const float* k, int r, int length, float* out) {
  int i = 0;
#ifdef __SSE2__
  // Four outputs at a time, each lane summing its taps in the scalar form's order; lanes whose
  // window is flat keep their value, as there.
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  for (; vectorKernels() && i + 4 <= length; i += 4) {
    const __m128 own = _mm_loadu_ps(line + i);
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(runEnd + i));
    const __m128 flat =
        _mm_castsi128_ps(_mm_cmpgt_epi32(ends, _mm_add_epi32(_mm_set1_epi32(i + 2 * r), lane)));
    if (_mm_movemask_ps(flat) == 0xf) {
      _mm_storeu_ps(out + i, own);
      continue;
    }
    __m128 acc = _mm_setzero_ps();
    for (int t = 0; t <= 2 * r; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(line + i + t), _mm_set1_ps(k[t])));
    _mm_storeu_ps(out + i, _mm_or_ps(_mm_and_ps(flat, own), _mm_andnot_ps(flat, acc)));
  }
#endif
  gaussianLineScalar(line, runEnd, k, r, i, length, out);
}

namespace {

// Separable Gaussian of a float plane (row major, w × h), in place.
// Lines are blurred independently, so threads > 1 shares each pass's lines out without changing
// a value.
void blurPlane(std::vector<float>& plane, int w, int h, double sigma, BlurEdges edges, int threads = 1) {
  if (!(sigma > 0) || w <= 0 || h <= 0) return;
  const std::vector<float> k = gaussianKernel(sigma);
  const int r = int(k.size() / 2);
  const bool extend = edges == BlurEdges::extend;
  auto pass = [&](int count, int length, auto index) {
    forEachBand(count, 32, std::max(1, threads), [&](int first, int last) {
      std::vector<float> line(size_t(length + 2 * r));
      std::vector<int> runEnd(line.size());
      std::vector<float> blurred(static_cast<size_t>(length));
      clearUpperVectorState();
      for (int n = first; n < last; ++n) {
        for (int i = 0; i < length + 2 * r; ++i) {
          int j = i - r;
          if (j < 0 || j >= length) {
            if (!extend) {
              line[size_t(i)] = 0;
              continue;
            }
            j = std::clamp(j, 0, length - 1);
          }
          line[size_t(i)] = plane[index(n, j)];
        }
        // Masks of shapes are mostly flat (0 far outside, 1 deep inside): where the whole window
        // holds one value the blur leaves it as it is, so only windows that straddle a change are
        // summed. runEnd[i] is where the run of equal values starting at i ends.
        const int total = length + 2 * r;
        runEnd[size_t(total - 1)] = total;
        for (int i = total - 2; i >= 0; --i)
          runEnd[size_t(i)] = line[size_t(i)] == line[size_t(i) + 1] ? runEnd[size_t(i) + 1] : i + 1;
        gaussianLine(line.data(), runEnd.data(), k.data(), r, length, blurred.data());
        for (int i = 0; i < length; ++i) plane[index(n, i)] = blurred[size_t(i)];
      }
    });
  };
  pass(h, w, [w](int row, int x) { return size_t(row) * size_t(w) + size_t(x); });
  pass(w, h, [w](int col, int y) { return size_t(y) * size_t(w) + size_t(col); });
}

// Where a device pixel centre falls on a reduced grid of the given factor whose top-left
// corner sits at origin: integer cell and weight towards the next cell.
struct Tap {
  int i0, i1;
  float w;
};

Tap tapFor(int pixel, int origin, int factor, int count) {
  const double u = (pixel + 0.5 - origin) / factor - 0.5;
  const int i = int(std::floor(u));
  const float w = float(u - i);
  return {std::clamp(i, 0, count - 1), std::clamp(i + 1, 0, count - 1), w};
}

QTransform hidpiInverse(const QPainter& painter) {
  const double dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
  return QTransform::fromScale(1 / dpr, 1 / dpr);
}

bool isIntegralTranslation(const QTransform& m, QPoint& shift) {
  // Products like inverse(S) * S carry rounding noise, so compare with a tolerance, not type().
  if (std::abs(m.m11() - 1) > 1e-9 || std::abs(m.m22() - 1) > 1e-9 || std::abs(m.m12()) > 1e-9 ||
      std::abs(m.m21()) > 1e-9 || std::abs(m.m13()) > 1e-12 || std::abs(m.m23()) > 1e-12)
    return false;
  const double dx = std::round(m.dx()), dy = std::round(m.dy());
  if (std::abs(dx - m.dx()) > 1e-6 || std::abs(dy - m.dy()) > 1e-6) return false;
  shift = QPoint(int(dx), int(dy));
  return true;
}

// For each row of [top, top + rows), the whole pixels [x0, x1) inside a convex polygon, a pixel and
// a half in from its outline in every direction (so near a slanted or level edge too), so that
// antialiased edges painted later never leave a gap. Each edge visits only the rows it crosses.
std::vector<std::pair<int, int>> coveredSpans(const QPolygonF& convex, int top, int rows) {
  constexpr int reach = 2;  // rows above and below whose extent must hold as well
  const int first = top - reach, count = std::max(0, rows) + 2 * reach;
  std::vector<std::pair<double, double>> extent(size_t(count), {1e300, -1e300});
  for (qsizetype i = 0; convex.size() >= 3 && i < convex.size(); ++i) {
    const QPointF a = convex[i], b = convex[(i + 1) % convex.size()];
    if (a.y() == b.y()) continue;
    const double ylo = std::min(a.y(), b.y()), yhi = std::max(a.y(), b.y());
    const int r0 = std::max(0, int(std::ceil(ylo - 0.5)) - first);
    const int r1 = std::min(count - 1, int(std::floor(yhi - 0.5)) - first);
    for (int r = r0; r <= r1; ++r) {
      const double yc = first + r + 0.5;
      const double x = a.x() + (yc - a.y()) / (b.y() - a.y()) * (b.x() - a.x());
      auto& e = extent[size_t(r)];
      e.first = std::min(e.first, x);
      e.second = std::max(e.second, x);
    }
  }
  std::vector<std::pair<int, int>> spans(size_t(std::max(0, rows)), {0, 0});
  for (size_t r = 0; r < spans.size(); ++r) {
    double lo = -1e300, hi = 1e300;
    for (size_t k = r; k <= r + 2 * reach; ++k) {
      lo = std::max(lo, extent[k].first);
      hi = std::min(hi, extent[k].second);
    }
    if (!(hi - lo > 4)) continue;
    spans[r] = {int(std::ceil(lo + 1.5)), int(std::floor(hi - 1.5))};
  }
  return spans;
}

}  // namespace

std::vector<InteriorBand> interiorBands(const QRect& rect, const QPolygonF& convex) {
  constexpr int bandRows = 8;
  std::vector<InteriorBand> bands;
  if (convex.size() < 3 || rect.isEmpty()) return bands;
  const auto spans = coveredSpans(convex, rect.top(), rect.height());
  for (int y0 = 0; y0 < rect.height(); y0 += bandRows) {
    const int y1 = std::min(rect.height(), y0 + bandRows);
    int skip0 = rect.left(), skip1 = rect.right() + 1;
    for (int y = y0; y < y1 && skip0 < skip1; ++y) {
      const auto [s0, s1] = spans[size_t(y)];
      if (s1 <= s0) skip0 = skip1;
      skip0 = std::max(skip0, s0);
      skip1 = std::min(skip1, s1);
    }
    if (skip1 - skip0 >= 16) bands.push_back({rect.top() + y0, y1 - y0, skip0, skip1});
  }
  return bands;
}

QRegion outsideBands(const QRect& rect, const std::vector<InteriorBand>& bands) {
  std::vector<QRect> rects;
  rects.reserve(bands.size() * 2 + 2);
  const int left = rect.left(), right = rect.right() + 1;
  int y = rect.top();
  for (const InteriorBand& b : bands) {
    if (b.top > y) rects.emplace_back(left, y, right - left, b.top - y);
    if (b.x0 > left) rects.emplace_back(left, b.top, b.x0 - left, b.rows);
    if (right > b.x1) rects.emplace_back(b.x1, b.top, right - b.x1, b.rows);
    y = b.top + b.rows;
  }
  if (rect.bottom() + 1 > y) rects.emplace_back(left, y, right - left, rect.bottom() + 1 - y);
  QRegion region;
  region.setRects(rects.data(), int(rects.size()));
  return region;
}

namespace {

// Packed per-channel blend of two ARGB pixels, weights out of 256.
inline quint32 mix256(quint32 x, quint32 a, quint32 y, quint32 b) {
  quint32 rb = ((x & 0xff00ffu) * a + (y & 0xff00ffu) * b) >> 8;
  quint32 ag = ((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b;
  return (rb & 0xff00ffu) | (ag & 0xff00ff00u);
}

}  // namespace

namespace {

// The horizontal taps of a scale-up by factor for device columns [x0, x0 + count): the two reduced
// columns and the weight of the second out of 256, as four 16-bit lanes for the vector loop.
struct AcrossTaps {
  std::vector<int> i0, i1;
  std::vector<quint32> w;
};

AcrossTaps acrossTaps(int x0, int count, int factor, int lowWidth) {
  AcrossTaps t;
  t.i0.resize(size_t(count));
  t.i1.resize(size_t(count));
  t.w.resize(size_t(count));
  for (int x = 0; x < count; ++x) {
    const Tap tap = tapFor(x0 + x, 0, factor, lowWidth);
    t.i0[size_t(x)] = tap.i0;
    t.i1[size_t(x)] = tap.i1;
    t.w[size_t(x)] = quint32(std::lround(std::clamp(tap.w, 0.0f, 1.0f) * 256));
  }
  return t;
}

}  // namespace

void upscaleAcrossRowScalar(const quint32* low, const int* i0, const int* i1, const quint32* w, int count, quint32* out) {
  for (int x = 0; x < count; ++x) out[x] = mix256(low[i0[x]], 256 - w[x], low[i1[x]], w[x]);
}

void upscaleAcrossRow(const quint32* low, const int* i0, const int* i1, const quint32* w, int count, quint32* out) {
  int x = 0;
#ifdef __SSE2__
  // Four pixels at a time in 16-bit lanes, as the scalar form: (a × (256 − w) + b × w) / 256,
  // truncated, never exceeds 16 bits.
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  for (; vectorKernels() && x + 4 <= count; x += 4) {
    const __m128i a = _mm_setr_epi32(int(low[i0[x]]), int(low[i0[x + 1]]), int(low[i0[x + 2]]), int(low[i0[x + 3]]));
    const __m128i b = _mm_setr_epi32(int(low[i1[x]]), int(low[i1[x + 1]]), int(low[i1[x + 2]]), int(low[i1[x + 3]]));
    // Each pixel's weight in all four of its lanes.
    const __m128i w4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + x));
    const __m128i w16 = _mm_packs_epi32(w4, w4);  // w0 w1 w2 w3, twice
    const __m128i wlo = _mm_unpacklo_epi16(w16, w16);  // w0 w0 w1 w1 w2 w2 w3 w3
    const __m128i wb0 = _mm_unpacklo_epi32(wlo, wlo);  // w0 ×4, w1 ×4
    const __m128i wb1 = _mm_unpackhi_epi32(wlo, wlo);  // w2 ×4, w3 ×4
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(full, wb0)),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb0)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(full, wb1)),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb1)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
#endif
  upscaleAcrossRowScalar(low, i0 + x, i1 + x, w + x, count - x, out + x);
}

void upscaleAcrossDeepRowScalar(const quint16* low, const int* i0, const int* i1, const quint32* w, int count,
                                quint16* out) {
  for (int x = 0; x < count; ++x) {
    const quint16* a = low + 4 * i0[x];
    const quint16* b = low + 4 * i1[x];
    for (int c = 0; c < 4; ++c) out[4 * x + c] = quint16((a[c] * (256 - w[x]) + b[c] * w[x] + 128) >> 8);
  }
}

void upscaleAcrossDeepRow(const quint16* low, const int* i0, const int* i1, const quint32* w, int count, quint16* out) {
  int x = 0;
#ifdef __SSE2__
  // The words are made signed (less 32768) so that one multiply-add gives a × (256 − w) + b × w
  // for each channel, less 32768 × 256, which the bias restores before the shift: the same
  // integers as the scalar form. The results, less 32768 again, pack as signed words.
  const __m128i flip = _mm_set1_epi16(short(0x8000));
  const __m128i bias = _mm_set1_epi32(32768 * 256 + 128), half = _mm_set1_epi32(32768);
  auto pixel = [&](int at) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + 4 * i0[at]));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + 4 * i1[at]));
    const __m128i ab = _mm_xor_si128(_mm_unpacklo_epi16(a, b), flip);
    const __m128i weights = _mm_set1_epi32(int((w[at] << 16) | (256 - w[at])));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(ab, weights), bias);
    return _mm_sub_epi32(_mm_srai_epi32(sum, 8), half);
  };
  for (; vectorKernels() && x + 2 <= count; x += 2) {
    const __m128i packed = _mm_xor_si128(_mm_packs_epi32(pixel(x), pixel(x + 1)), flip);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), packed);
  }
#endif
  upscaleAcrossDeepRowScalar(low, i0 + x, i1 + x, w + x, count - x, out + 4 * x);
}

void upscaleBlendRowsScalar(const quint32* upper, const quint32* lower, quint32 wy, int count, quint32* out) {
  for (int x = 0; x < count; ++x) out[x] = mix256(upper[x], 256 - wy, lower[x], wy);
}

void upscaleBlendRows(const quint32* upper, const quint32* lower, quint32 wy, int count, quint32* out) {
  int x = 0;
#ifdef __SSE2__
  // Four pixels at a time in 16-bit lanes: (u × (256 − w) + l × w) / 256 never exceeds 16 bits.
  const __m128i zero = _mm_setzero_si128();
  const __m128i wl = _mm_set1_epi16(short(wy)), wu = _mm_set1_epi16(short(256 - wy));
  const int vectorEnd = vectorKernels() ? count : 0;
  for (; x + 4 <= vectorEnd; x += 4) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), wu),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), wl)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), wu),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), wl)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
#endif
  upscaleBlendRowsScalar(upper + x, lower + x, wy, count - x, out + x);
}

UpscaleAcross::UpscaleAcross(const QImage& low, int factor, int x0, int x1, int threads) : x0_(x0), factor_(factor) {
  deep_ = low.format() == QImage::Format_RGBA64_Premultiplied;
  const bool usable = !low.isNull() && factor >= 1 && (low.depth() == 32 || deep_) && x1 > x0;
  if (!usable) return;
  const AcrossTaps taps = acrossTaps(x0, x1 - x0, factor, low.width());
  rows_ = QImage(x1 - x0, low.height(), deep_ ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied);
  if (rows_.isNull()) return;
  if (deep_) {
    // 16 bits a channel across, rounded; the weights are the 8-bit path's.
    forEachBand(low.height(), 16, threads, [&](int j0, int j1) {
      clearUpperVectorState();
      for (int j = j0; j < j1; ++j)
        upscaleAcrossDeepRow(reinterpret_cast<const quint16*>(low.constScanLine(j)), taps.i0.data(), taps.i1.data(),
                             taps.w.data(), x1 - x0, reinterpret_cast<quint16*>(rows_.scanLine(j)));
    });
    return;
  }
  forEachBand(low.height(), 16, threads, [&](int j0, int j1) {
    clearUpperVectorState();
    for (int j = j0; j < j1; ++j)
      upscaleAcrossRow(reinterpret_cast<const quint32*>(low.constScanLine(j)), taps.i0.data(), taps.i1.data(),
                       taps.w.data(), x1 - x0, reinterpret_cast<quint32*>(rows_.scanLine(j)));
  });
}

void UpscaleAcross::row(int y, int from, int to, quint32* out) const {
  from = std::max(from, x0_);
  to = std::min(to, x0_ + rows_.width());
  if (to <= from || rows_.isNull()) return;
  const Tap t = tapFor(y, 0, factor_, rows_.height());
  if (deep_) {
    deepRow(t.i0, t.i1, t.w, y, from, to, out);
    return;
  }
  const quint32 wy = quint32(std::lround(std::clamp(t.w, 0.0f, 1.0f) * 256));
  const quint32* upper = reinterpret_cast<const quint32*>(rows_.constScanLine(t.i0)) + (from - x0_);
  const quint32* lower = reinterpret_cast<const quint32*>(rows_.constScanLine(t.i1)) + (from - x0_);
  upscaleBlendRows(upper, lower, wy, to - from, out);
}

// Two 16-bit rows blended down and dithered to 8 bits at each device pixel, in floats of levels.
void upscaleDeepBlendRowScalar(const quint16* upper, const quint16* lower, float wy, const float offsets[8], int x,
                               int count, quint32* out) {
  for (int k = 0; k < count; ++k, upper += 4, lower += 4) {
    quint32 px = 0;
    // Blue, green, red, alpha bytes of an ARGB32 word from red, green, blue, alpha words.
    constexpr int word[4] = {2, 1, 0, 3};
    for (int c = 0; c < 4; ++c) {
      const float a = float(upper[word[c]]), b = float(lower[word[c]]);
      const float v = (a + (b - a) * wy) * (1.0f / 257.0f) + offsets[(x + k) & 7];
      px |= quint32(std::min(int(std::max(v, 0.0f)), 255)) << (8 * c);
    }
    out[k] = px;
  }
}

void upscaleDeepBlendRow(const quint16* upper, const quint16* lower, float wy, const float offsets[8], int x,
                         int count, quint32* out) {
  int k = 0;
#ifdef __SSE2__
  // Two pixels at a time: red and blue words swapped in place, then each lane as the plain form.
  const __m128i zero = _mm_setzero_si128();
  const __m128 toLevels = _mm_set1_ps(1.0f / 257.0f), weight = _mm_set1_ps(wy), none = _mm_setzero_ps();
  auto load = [](const quint16* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
  };
  auto level = [&](__m128i a16, __m128i b16, float offset) {
    const __m128 a = _mm_cvtepi32_ps(a16), b = _mm_cvtepi32_ps(b16);
    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), weight)), toLevels),
                                _mm_set1_ps(offset));
    return _mm_cvttps_epi32(_mm_max_ps(v, none));
  };
  for (; vectorKernels() && k + 2 <= count; k += 2) {
    const __m128i a = load(upper + 4 * k), b = load(lower + 4 * k);
    const __m128i first = level(_mm_unpacklo_epi16(a, zero), _mm_unpacklo_epi16(b, zero), offsets[(x + k) & 7]);
    const __m128i second = level(_mm_unpackhi_epi16(a, zero), _mm_unpackhi_epi16(b, zero), offsets[(x + k + 1) & 7]);
    const __m128i packed = _mm_packs_epi32(first, second);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(packed, packed));
  }
#endif
  upscaleDeepBlendRowScalar(upper + 4 * k, lower + 4 * k, wy, offsets, x + k, count - k, out + k);
}

void saturateAndWashRowScalar(quint16* rgba, int count, float saturation, float white) {
  for (int x = 0; x < count; ++x, rgba += 4) {
    const int alpha = rgba[3];
    if (alpha == 0) continue;
    // Straight colour in 0..1, saturated about its luma, washed with white, premultiplied again.
    const float a = float(alpha) / 65535.0f, unit = 1.0f / float(alpha);
    const float c[3] = {float(rgba[0]) * unit, float(rgba[1]) * unit, float(rgba[2]) * unit};
    const float luma = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    for (int i = 0; i < 3; ++i) {
      const float saturated = std::clamp(luma + (c[i] - luma) * saturation, 0.0f, 1.0f);
      rgba[i] = quint16(std::min(float(alpha), (saturated * (1 - white) + white) * a * 65535.0f + 0.5f));
    }
  }
}

void saturateAndWashRow(quint16* rgba, int count, float saturation, float white) {
  int x = 0;
#ifdef __SSE2__
  // Four pixels at a time, a channel to a register, each lane as the plain form; pixels of alpha
  // 0 keep their words.
  const __m128i zero = _mm_setzero_si128(), flip = _mm_set1_epi16(short(0x8000)), half16 = _mm_set1_epi32(32768);
  const __m128 levels = _mm_set1_ps(65535.0f), one = _mm_set1_ps(1.0f), none = _mm_setzero_ps();
  const __m128 k = _mm_set1_ps(saturation), w = _mm_set1_ps(white), keep = _mm_set1_ps(1 - white);
  const __m128 kr = _mm_set1_ps(0.2126f), kg = _mm_set1_ps(0.7152f), kb = _mm_set1_ps(0.0722f), round = _mm_set1_ps(0.5f);
  for (; vectorKernels() && x + 4 <= count; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(rgba + 4 * x);
    const __m128i p01 = _mm_loadu_si128(at), p23 = _mm_loadu_si128(at + 1);
    const __m128i t0 = _mm_unpacklo_epi16(p01, p23), t1 = _mm_unpackhi_epi16(p01, p23);
    const __m128i rg = _mm_unpacklo_epi16(t0, t1), ba = _mm_unpackhi_epi16(t0, t1);
    const __m128i words[4] = {_mm_unpacklo_epi16(rg, zero), _mm_unpackhi_epi16(rg, zero), _mm_unpacklo_epi16(ba, zero),
                              _mm_unpackhi_epi16(ba, zero)};
    const __m128 alpha = _mm_cvtepi32_ps(words[3]);
    const __m128i empty = _mm_cmpeq_epi32(words[3], zero);
    const __m128 a = _mm_div_ps(alpha, levels), unit = _mm_div_ps(one, alpha);
    __m128 c[3];
    for (int i = 0; i < 3; ++i) c[i] = _mm_mul_ps(_mm_cvtepi32_ps(words[i]), unit);
    const __m128 luma = _mm_add_ps(_mm_add_ps(_mm_mul_ps(kr, c[0]), _mm_mul_ps(kg, c[1])), _mm_mul_ps(kb, c[2]));
    __m128i out[3];
    for (int i = 0; i < 3; ++i) {
      const __m128 saturated = _mm_min_ps(_mm_max_ps(_mm_add_ps(luma, _mm_mul_ps(_mm_sub_ps(c[i], luma), k)), none), one);
      const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(saturated, keep), w), a), levels), round);
      const __m128i level = _mm_cvttps_epi32(_mm_min_ps(v, alpha));
      out[i] = _mm_or_si128(_mm_and_si128(empty, words[i]), _mm_andnot_si128(empty, level));
    }
    // Words again (less 32768, packed signed, restored), then back to red, green, blue, alpha order.
    auto pack = [&](__m128i lo, __m128i hi) {
      return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, half16), _mm_sub_epi32(hi, half16)), flip);
    };
    const __m128i rg2 = pack(out[0], out[1]), ba2 = pack(out[2], words[3]);
    const __m128i u = _mm_unpacklo_epi16(rg2, ba2), v = _mm_unpackhi_epi16(rg2, ba2);
    _mm_storeu_si128(at, _mm_unpacklo_epi16(u, v));
    _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(u, v));
  }
#endif
  saturateAndWashRowScalar(rgba + 4 * x, count - x, saturation, white);
}

void UpscaleAcross::deepRow(int i0, int i1, float w, int y, int from, int to, quint32* out) const {
  const float wy = std::clamp(w, 0.0f, 1.0f);
  const quint16* upper = reinterpret_cast<const quint16*>(rows_.constScanLine(i0)) + 4 * (from - x0_);
  const quint16* lower = reinterpret_cast<const quint16*>(rows_.constScanLine(i1)) + 4 * (from - x0_);
  float offsets[8];
  for (int k = 0; k < 8; ++k) offsets[(from + k) & 7] = 0.5f + ditherOffset(from + k, y);
  upscaleDeepBlendRow(upper, lower, wy, offsets, from, to - from, out);
}

void upscaleBilinear(const QImage& low, int factor, QImage& out, QPoint outOrigin) {
  clearUpperVectorState();
  if (low.isNull() || out.isNull() || factor < 1) return;
  const int w = out.width();
  const UpscaleAcross across(low, factor, outOrigin.x(), outOrigin.x() + w);
  for (int y = 0; y < out.height(); ++y)
    across.row(outOrigin.y() + y, outOrigin.x(), outOrigin.x() + w, reinterpret_cast<quint32*>(out.scanLine(y)));
}

QRect paintedDeviceRect(const QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (!device) return {};
  QRect rect;
  if (device->devType() == QInternal::Image) {
    rect = QRect(QPoint(0, 0), static_cast<QImage*>(device)->size());
  } else {
    const double dpr = device->devicePixelRatio();
    rect = QRect(0, 0, int(std::ceil(device->width() * dpr)), int(std::ceil(device->height() * dpr)));
  }
  if (painter.hasClipping()) {
    const QRectF clip = painter.deviceTransform().mapRect(painter.clipBoundingRect());
    rect &= clip.toAlignedRect();
  }
  return rect;
}

namespace {

// Both depths of the blur: the picture averaged onto a grid f times coarser, each of its four
// planes blurred there, and the grid scaled back up bilinearly. sum(y, x0, x1, cell) adds row y's
// pixels [x0, x1) to one cell's four plane sums, in order; put(y, x, c) stores one output pixel
// from its four plane values, rounded and clamped to 0..top.
// Every stage shares its rows (or planes) out over threads; each cell, line and pixel is still
// computed by one hand in the same order, so no value depends on the thread count.
template <typename Sum, typename Put>
void blurOnReducedGrid(int w, int h, double sigma, BlurEdges edges, int top, int threads, const Sum& sum,
                       const Put& put) {
  const int f = reductionFactor(sigma);
  const int lw = (w + f - 1) / f, lh = (h + f - 1) / f;
  std::vector<float> planes[4];
  for (auto& p : planes) p.assign(size_t(lw) * size_t(lh), 0.0f);
  // A cell cut by the image edge averages what it holds when the edge repeats, and counts the
  // missing part as transparent otherwise.
  const float full = float(f * f);
  forEachBand(lh, 8, threads, [&](int j0, int j1) {
    std::vector<float> counts(static_cast<size_t>(lw));
    for (int j = j0; j < j1; ++j) {
      const size_t base = size_t(j) * size_t(lw);
      std::fill(counts.begin(), counts.end(), 0.0f);
      for (int y = j * f; y < std::min(h, (j + 1) * f); ++y) {
        for (int i = 0; i < lw; ++i) {
          const int x0 = i * f, x1 = std::min(w, x0 + f);
          float cell[4] = {planes[0][base + size_t(i)], planes[1][base + size_t(i)], planes[2][base + size_t(i)],
                           planes[3][base + size_t(i)]};
          sum(y, x0, x1, cell);
          for (int c = 0; c < 4; ++c) planes[c][base + size_t(i)] = cell[c];
          counts[size_t(i)] += float(x1 - x0);
        }
      }
      for (size_t i = 0; i < size_t(lw); ++i) {
        const float n = edges == BlurEdges::extend ? counts[i] : full;
        for (auto& p : planes) p[base + i] /= n;
      }
    }
  });
  const double sl = reducedSigma(sigma, f);
  parallelFor(4, threads, [&](int k) { blurPlane(planes[k], lw, lh, sl, edges, std::max(1, threads / 4)); });

  std::vector<Tap> xs(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) xs[size_t(x)] = tapFor(x, 0, f, lw);
  forEachBand(h, 16, threads, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const Tap ty = tapFor(y, 0, f, lh);
      const size_t r0 = size_t(ty.i0) * size_t(lw), r1 = size_t(ty.i1) * size_t(lw);
      for (int x = 0; x < w; ++x) {
        const Tap& tx = xs[size_t(x)];
        int c[4];
        for (int k = 0; k < 4; ++k) {
          const std::vector<float>& p = planes[k];
          const float upper = p[r0 + size_t(tx.i0)] + (p[r0 + size_t(tx.i1)] - p[r0 + size_t(tx.i0)]) * tx.w;
          const float lower = p[r1 + size_t(tx.i0)] + (p[r1 + size_t(tx.i1)] - p[r1 + size_t(tx.i0)]) * tx.w;
          c[k] = std::clamp(int(upper + (lower - upper) * ty.w + 0.5f), 0, top);
        }
        put(y, x, c);
      }
    }
  });
}

// The same blur at 16 bits a channel, for layers that are dithered down later.
QImage gaussianBlurredDeep(const QImage& src, double sigma, BlurEdges edges, int threads) {
  QImage out(src.width(), src.height(), QImage::Format_RGBA64_Premultiplied);
  if (out.isNull()) return out;
  // Planes: red, green, blue, alpha, as the pixels hold them.
  blurOnReducedGrid(
      src.width(), src.height(), sigma, edges, 65535, threads,
      [&](int y, int x0, int x1, float* cell) {
        const quint16* row = reinterpret_cast<const quint16*>(src.constScanLine(y));
        for (int x = x0; x < x1; ++x)
          for (int c = 0; c < 4; ++c) cell[c] += float(row[4 * x + c]);
      },
      [bits = out.bits(), bpl = out.bytesPerLine()](int y, int x, const int* c) {
        quint16* px = reinterpret_cast<quint16*>(bits + y * bpl) + 4 * x;
        for (int k = 0; k < 3; ++k) px[k] = quint16(std::min(c[k], c[3]));
        px[3] = quint16(c[3]);
      });
  out.setDevicePixelRatio(src.devicePixelRatio());
  return out;
}

}  // namespace

QImage gaussianBlurred(const QImage& image, double sigma, BlurEdges edges, int threads) {
  if (image.isNull() || !(sigma > 0)) return image;
  threads = std::clamp(threads, 1, 64);
  if (image.format() == QImage::Format_RGBA64_Premultiplied) return gaussianBlurredDeep(image, sigma, edges, threads);
  const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out(src.width(), src.height(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  // Planes: alpha, red, green, blue.
  blurOnReducedGrid(
      src.width(), src.height(), sigma, edges, 255, threads,
      [&](int y, int x0, int x1, float* cell) {
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = x0; x < x1; ++x) {
          const QRgb p = row[x];
          cell[0] += float(qAlpha(p));
          cell[1] += float(qRed(p));
          cell[2] += float(qGreen(p));
          cell[3] += float(qBlue(p));
        }
      },
      [bits = out.bits(), bpl = out.bytesPerLine()](int y, int x, const int* c) {
        reinterpret_cast<QRgb*>(bits + y * bpl)[x] = qRgba(std::min(c[1], c[0]), std::min(c[2], c[0]), std::min(c[3], c[0]), c[0]);
      });
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

SoftShape SoftShape::make(const QPainterPath& shape, const QTransform& toDevice, double sigma, const QRect& visible) {
  return make(std::vector<Caster>{{shape, 1.0}}, toDevice, sigma, visible);
}

namespace {

// Qt's raster engine shares every fill of more than about 96 spans out over its global pool of
// threads and waits for them. With one thread in that pool (a process held to one core) each
// share is only a hand-off to that thread and back: a shadow's casters make some sixty of them,
// a millisecond of switching per frame. Painted from inside the pool, the engine fills inline,
// so there the painting is handed over once. With more threads it stays here and is shared.
template <typename Paint>
void paintInline(Paint paint) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || pool->maxThreadCount() != 1 || pool->contains(QThread::currentThread())) {
    paint();
    return;
  }
  QSemaphore done;
  pool->start([&] {
    paint();
    done.release();
  });
  done.acquire();
}

}  // namespace

SoftShape SoftShape::make(const std::vector<Caster>& group, const QTransform& toDevice, double sigma,
                          const QRect& visible, int threads) {
  SoftShape layer;
  layer.toDevice_ = toDevice;
  QRectF content;
  std::vector<Caster> parts;
  for (const Caster& c : group) {
    if (c.shape.isEmpty() || !(c.opacity > 0)) continue;
    parts.push_back({c.shape, std::min(1.0, c.opacity)});
    content |= toDevice.map(c.shape).boundingRect();
  }
  if (parts.empty() || visible.isEmpty()) return layer;
  const double scale = std::sqrt(std::abs(toDevice.m11() * toDevice.m22() - toDevice.m12() * toDevice.m21()));
  const double s = std::max(0.0, sigma) * scale;
  if (s < 0.25) {
    // Below a quarter pixel a blur changes no pixel by more than the antialiasing does.
    layer.sharp_ = std::move(parts);
    layer.deviceRect_ = content.toAlignedRect() & visible;
    return layer;
  }
  const double reach = 3.2 * s;  // beyond, an opaque shape's blur adds under 0.2/255
  layer.deviceRect_ = content.adjusted(-reach, -reach, reach, reach).toAlignedRect() & visible;
  if (layer.deviceRect_.isEmpty()) return layer;

  const int f = reductionFactor(s);
  layer.factor_ = f;
  // The reduced grid holds whatever can blur into the visible part, snapped to multiples of the
  // factor so that a layer moved by whole pixels samples the same way.
  const int margin = int(std::ceil(reach)) + 2 * f;
  QRect grid = layer.deviceRect_.adjusted(-margin, -margin, margin, margin) &
               content.toAlignedRect().adjusted(-margin, -margin, margin, margin);
  auto floorTo = [f](int v) { return int(std::floor(double(v) / f)) * f; };
  layer.lowOrigin_ = QPoint(floorTo(grid.left()), floorTo(grid.top()));
  layer.lowWidth_ = (grid.right() + 1 - layer.lowOrigin_.x() + f - 1) / f + 1;
  layer.lowHeight_ = (grid.bottom() + 1 - layer.lowOrigin_.y() + f - 1) / f + 1;

  QImage mask(layer.lowWidth_, layer.lowHeight_, QImage::Format_Alpha8);
  mask.fill(0);
  paintInline([&] {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toDevice * QTransform::fromTranslate(-layer.lowOrigin_.x(), -layer.lowOrigin_.y()) *
                   QTransform::fromScale(1.0 / f, 1.0 / f));
    for (const Caster& c : parts) {
      p.setOpacity(c.opacity);
      p.fillPath(c.shape, Qt::white);
    }
  });
  layer.coverage_.resize(size_t(layer.lowWidth_) * size_t(layer.lowHeight_));
  for (int y = 0; y < layer.lowHeight_; ++y) {
    const uchar* row = mask.constScanLine(y);
    float* out = &layer.coverage_[size_t(y) * size_t(layer.lowWidth_)];
    for (int x = 0; x < layer.lowWidth_; ++x) out[x] = row[x] / 255.0f;
  }
  blurPlane(layer.coverage_, layer.lowWidth_, layer.lowHeight_, reducedSigma(s, f), BlurEdges::transparent, threads);
  layer.tint_ = std::make_shared<TintCache>();
  return layer;
}

namespace {

// floor and ceil of a float well inside int's range, as ints: the same values as std::floor and
// std::ceil, without the library call the baseline instruction set makes of them.
inline int floorToInt(float v) {
  const int t = int(v);
  return t - (float(t) > v ? 1 : 0);
}
inline int ceilToInt(float v) {
  const int t = int(v);
  return t + (float(t) < v ? 1 : 0);
}

}  // namespace

void coverageRunScalar(float a, float d, int n, int count, float inv, float cell, float* out) {
  for (int k = 0; k < count; ++k) out[k] = a + d * ((float(n + k) + 0.5f) * inv - 0.5f - cell);
}

void coverageRun(float a, float d, int n, int count, float inv, float cell, float* out) {
  int k = 0;
#ifdef __SSE2__
  // Lane by lane the scalar form's operations in its order (no fused multiply-add).
  const __m128 va = _mm_set1_ps(a), vd = _mm_set1_ps(d), vinv = _mm_set1_ps(inv), vcell = _mm_set1_ps(cell);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128i step = _mm_setr_epi32(0, 1, 2, 3);
  for (; vectorKernels() && k + 4 <= count; k += 4) {
    const __m128 at = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(n + k), step));
    const __m128 t = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_add_ps(at, half), vinv), half), vcell);
    _mm_storeu_ps(out + k, _mm_add_ps(va, _mm_mul_ps(vd, t)));
  }
#endif
  coverageRunScalar(a, d, n + k, count - k, inv, cell, out + k);
}

void SoftShape::horizontalRow(int j, int x0, int x1, float* out, int skip0, int skip1) const {
  if (j < 0 || j >= lowHeight_) {
    std::fill(out, out + (x1 - x0), 0.0f);
    return;
  }
  const float* r = &coverage_[size_t(j) * size_t(lowWidth_)];
  auto cell = [&](int i) { return (i >= 0 && i < lowWidth_) ? r[i] : 0.0f; };
  const int ox = lowOrigin_.x();
  if (factor_ == 1) {
    // Every device pixel is a cell centre: the interpolation's weight is exactly 0 (coverage is
    // never -0), so each pixel is its cell.
    for (int x = x0; x < x1; ++x) {
      if (x >= skip0 && x < skip1) x = std::min(skip1, x1) - 1;
      else out[x - x0] = cell(x - ox);
    }
    return;
  }
  const float inv = 1.0f / float(factor_);
  // The device pixels between two cell centres share their pair of cells: one floor per cell,
  // not per pixel.
  for (int x = x0; x < x1;) {
    const float u = (float(x - ox) + 0.5f) * inv - 0.5f;
    const int i = floorToInt(u);
    int end = ox + ceilToInt((float(i) + 1.5f) * float(factor_) - 0.5f);
    end = std::clamp(end, x + 1, x1);
    if (x >= skip0 && end <= skip1) {
      // Nothing reads these: the runs beyond start where they would have, so keep their values.
      x = end;
      continue;
    }
    const float a = cell(i), d = cell(i + 1) - a;
    coverageRun(a, d, x - ox, end - x, inv, float(i), out + (x - x0));
    x = end;
  }
}

void SoftShape::fillRow(int y, RowScratch& s, float* out) const {
  const double v = (y + 0.5 - lowOrigin_.y()) / factor_ - 0.5;
  const int j = int(std::floor(v));
  const float wy = float(v - j);
  const size_t n = size_t(s.x1 - s.x0);
  if (s.upper.size() != n) {
    s.upper.resize(n);
    s.lower.resize(n);
    s.row = -1 << 30;
  }
  if (j != s.row) {
    if (j == s.row + 1) {
      std::swap(s.upper, s.lower);
    } else {
      horizontalRow(j, s.x0, s.x1, s.upper.data());
    }
    horizontalRow(j + 1, s.x0, s.x1, s.lower.data());
    s.row = j;
  }
  const float* a = s.upper.data();
  const float* b = s.lower.data();
  for (size_t i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * wy;
}

double SoftShape::coverageAt(int x, int y) const {
  if (coverage_.empty() || !deviceRect_.contains(x, y)) return 0;
  RowScratch scratch{x, x + 1};
  float c = 0;
  fillRow(y, scratch, &c);
  return std::clamp(c, 0.0f, 1.0f);
}

struct SoftShape::TintCache {
  std::mutex mutex;
  QRgb color = 0;
  QImage tile;
};

QImage SoftShape::tinted(const QColor& color) const {
  if (tint_) {
    std::lock_guard lock(tint_->mutex);
    if (tint_->tile.isNull() || tint_->color != color.rgba()) {
      tint_->tile = tintedTile(color);
      tint_->color = color.rgba();
    }
    return tint_->tile;
  }
  return tintedTile(color);
}

QImage SoftShape::tintedTile(const QColor& color) const {
  QImage tile(lowWidth_, lowHeight_, QImage::Format_ARGB32_Premultiplied);
  if (tile.isNull()) return tile;
  const QRgb c = qPremultiply(color.rgba());
  const float channel[4] = {float(qAlpha(c)), float(qRed(c)), float(qGreen(c)), float(qBlue(c))};
  for (int y = 0; y < lowHeight_; ++y) {
    const float* coverage = &coverage_[size_t(y) * size_t(lowWidth_)];
    QRgb* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
    for (int x = 0; x < lowWidth_; ++x) {
      const float k = std::clamp(coverage[x], 0.0f, 1.0f);
      row[x] = qRgba(int(channel[1] * k + 0.5f), int(channel[2] * k + 0.5f), int(channel[3] * k + 0.5f),
                     int(channel[0] * k + 0.5f));
    }
  }
  return tile;
}

void SoftShape::draw(QPainter& painter, const QColor& color, const QPolygonF& covered) const {
  if (isEmpty() || color.alpha() == 0) return;
  if (!sharp_.empty()) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Caster& c : sharp_) {
      // Painters cache a converted form inside a path's shared data without a lock; a layer
      // drawn by several painters at once hands each its own copy.
      QPainterPath own;
      own.setFillRule(c.shape.fillRule());
      own.addPath(c.shape);
      painter.setOpacity(c.opacity);
      painter.fillPath(own, color);
    }
    painter.restore();
    return;
  }
  // From the device space the layer was made in to the painter's device space now.
  const QTransform move = toDevice_.inverted() * painter.deviceTransform();
  QPoint shift;
  const bool aligned = isIntegralTranslation(move, shift);
  const QRect target = aligned ? deviceRect_.translated(shift) & paintedDeviceRect(painter) : QRect();
  if (aligned && target.isEmpty()) return;

  // The reduced grid, tinted, is drawn by Qt's bilinear scaled draw (whose sampling at pixel
  // centres with repeated edges is the scale-up the layer was built for). Only the layer's own
  // pixels are touched, and of those only what the covering shape leaves visible.
  painter.save();
  const QTransform hidpi = hidpiInverse(painter);
  painter.setWorldTransform(hidpi);  // device pixels from here on
  const Qt::ClipOperation op = painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip;
  if (aligned) {
    if (covered.size() >= 3) {
      painter.setClipRegion(outsideBands(target, interiorBands(target, covered)), op);
    } else {
      painter.setClipRect(target, op);
    }
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setWorldTransform(QTransform::fromScale(factor_, factor_) *
                            QTransform::fromTranslate(lowOrigin_.x(), lowOrigin_.y()) * move * hidpi);
  painter.drawImage(QPointF(0, 0), tinted(color));
  painter.restore();
}

// The shadow's colour (premultiplied levels, blue first) laid over count pixels by coverages in
// 0..1, dithered by column from x on (by a coarser pattern for coarseness 1 or 2): each channel is colour ×
// k + pixel × (1 − alpha × k / 255) plus the column's offset, truncated and held to 0..255. A coverage of 0 leaves a pixel as it
// is. The vector form gives exactly these bytes: every lane does the same operations in the same
// order, with no fused multiply-add.
void shadeRowScalar(quint32* px, const float* cover, int count, int x, int y, const float colour[4], int coarseness) {
  for (int i = 0; i < count; ++i) {
    const float k = std::clamp(cover[i], 0.0f, 1.0f);
    if (k <= 0) continue;
    const float keep = 1.0f - colour[3] * k / 255.0f;
    const float offset = 0.5f + ditherOffset(x + i, y, coarseness);
    quint32 out = 0;
    for (int c = 0; c < 4; ++c) {
      const float v = colour[c] * k + float((px[i] >> (8 * c)) & 0xff) * keep + offset;
      out |= quint32(std::clamp(int(v), 0, 255)) << (8 * c);
    }
    px[i] = out;
  }
}

void shadeRow(quint32* px, const float* cover, int count, int x, int y, const float colour[4], int coarseness) {
  int i = 0;
#ifdef __SSE2__
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), top = _mm_set1_ps(255.5f);
  const __m128i low8 = _mm_set1_epi32(0xff);
  const __m128 alpha = _mm_set1_ps(colour[3]), levels = _mm_set1_ps(255.0f);
  // The pattern repeats every eight columns: its offsets once per run, twice over, so any four
  // columns in a row read them in one load.
  float offsets[16];
  if (count >= 4)
    for (int k = 0; k < 8; ++k) offsets[k] = offsets[k + 8] = 0.5f + ditherOffset(k, y, coarseness);
  for (; i + 4 <= count; i += 4) {
    const __m128 k = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(cover + i), zero), one);
    const __m128 keep = _mm_sub_ps(one, _mm_div_ps(_mm_mul_ps(alpha, k), levels));
    const __m128 offset = _mm_loadu_ps(offsets + ((x + i) & 7));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
    __m128i out = _mm_setzero_si128();
    for (int c = 0; c < 4; ++c) {
      const __m128 dc = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(d, 8 * c), low8));
      __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(colour[c]), k), _mm_mul_ps(dc, keep)), offset);
      // Held to 0..255.5 before truncating: the same level as truncating and then holding.
      v = _mm_min_ps(_mm_max_ps(v, zero), top);
      out = _mm_or_si128(out, _mm_slli_epi32(_mm_cvttps_epi32(v), 8 * c));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), out);
  }
#endif
  shadeRowScalar(px + i, cover + i, count - i, x + i, y, colour, coarseness);
}

void SoftShape::blend(QImage& target, QPoint origin, const QColor& color, const QPolygonF& covered) const {
  if (isEmpty() || color.alpha() == 0 || target.isNull()) return;
  const bool deep = target.format() == QImage::Format_RGBA64_Premultiplied;
  if (!deep && target.format() != QImage::Format_ARGB32_Premultiplied) return;
  if (!sharp_.empty()) {
    // Unblurred: the plain shapes, antialiased, in the layer's device space.
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    const double dpr = target.devicePixelRatio();
    p.setWorldTransform(toDevice_ * QTransform::fromTranslate(-origin.x(), -origin.y()) *
                        QTransform::fromScale(1 / dpr, 1 / dpr));
    for (const Caster& c : sharp_) {
      QPainterPath own;
      own.setFillRule(c.shape.fillRule());
      own.addPath(c.shape);
      p.setOpacity(c.opacity);
      p.fillPath(own, color);
    }
    return;
  }
  const QRect rect = deviceRect_ & QRect(origin, target.size());
  if (rect.isEmpty() || coverage_.empty()) return;
  const std::vector<InteriorBand> inner = covered.size() >= 3 ? interiorBands(rect, covered) : std::vector<InteriorBand>{};
  const QRgb pm = qPremultiply(color.rgba());
  // Premultiplied colour in levels, in the byte order of an ARGB32 word (blue first).
  const float colour[4] = {float(qBlue(pm)), float(qGreen(pm)), float(qRed(pm)), float(qAlpha(pm))};
  std::vector<float> row(size_t(rect.width())), upper(size_t(rect.width())), lower(size_t(rect.width()));
  // Per device row: the reduced row above it, its weight towards the one below, and the columns
  // skipped under the covering shape.
  struct RowPlan {
    int j;
    float wy;
    int skip0, skip1;
  };
  std::vector<RowPlan> plan(size_t(rect.height()));
  {
    size_t band = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      while (band < inner.size() && inner[band].top + inner[band].rows <= y) ++band;
      const bool skips = band < inner.size() && inner[band].top <= y;
      const int skip0 = skips ? std::clamp(inner[band].x0, rect.left(), rect.right() + 1) : rect.right() + 1;
      const int skip1 = skips ? std::clamp(inner[band].x1, skip0, rect.right() + 1) : rect.right() + 1;
      const double v = (y + 0.5 - lowOrigin_.y()) / factor_ - 0.5;
      const int j = int(std::floor(v));
      plan[size_t(y - rect.top())] = {j, float(v - j), skip0, skip1};
    }
  }
  // A reduced row interpolated across serves the device rows on either side of it; the columns
  // that all of those skip need not be interpolated at all (most of the width under a plate).
  // The dither's choice reads the aligned group of eight columns around each blended pixel, so
  // what is left out stops short of the groups at the skipped span's ends.
  const int firstRow = plan.front().j;
  std::vector<std::pair<int, int>> unread(size_t(plan.back().j + 2 - firstRow), {INT_MIN, INT_MAX});
  for (const RowPlan& r : plan) {
    for (const int k : {r.j, r.j + 1}) {
      auto& [lo, hi] = unread[size_t(k - firstRow)];
      lo = std::max(lo, ((r.skip0 - 1) | 7) + 1);
      hi = std::min(hi, r.skip1 & ~7);
    }
  }
  auto across = [&](int k, float* out) {
    const auto [lo, hi] = unread[size_t(k - firstRow)];
    horizontalRow(k, rect.left(), rect.right() + 1, out, lo, hi);
  };
  // The reduced rows interpolated across once each, for the factor_ device rows between them,
  // rather than both again on every device row.
  int have = INT_MIN;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const RowPlan& r = plan[size_t(y - rect.top())];
    const int j = r.j, skip0 = r.skip0, skip1 = r.skip1;
    const float wy = r.wy;
    if (j != have) {
      if (have != INT_MIN && j == have + 1) std::swap(upper, lower);
      else across(j, upper.data());
      across(j + 1, lower.data());
      have = j;
    }
    // Only the parts the covering shape leaves visible are blended at all.
    for (const auto& [x0, x1] : {std::pair{rect.left(), skip0}, std::pair{skip1, rect.right() + 1}}) {
      if (x1 <= x0) continue;
      const size_t at = size_t(x0 - rect.left()), n = size_t(x1 - x0);
      for (size_t i = at; i < at + n; ++i) row[i] = upper[i] + (lower[i] - upper[i]) * wy;
    }
    uchar* line = target.scanLine(y - origin.y());
    for (const auto& [xa, xb] : {std::pair{rect.left(), skip0}, std::pair{skip1, rect.right() + 1}}) {
      if (xb <= xa) continue;
      const float* cover = row.data() + (xa - rect.left());
      if (deep) {
        for (int x = xa; x < xb; ++x) {
          const float k = std::clamp(cover[x - xa], 0.0f, 1.0f);
          if (k <= 0) continue;
          const float keep = 1.0f - colour[3] * k / 255.0f;
          // RGBA64 is red, green, blue, alpha in 16-bit words.
          quint16* px = reinterpret_cast<quint16*>(line) + 4 * (x - origin.x());
          constexpr int order[4] = {2, 1, 0, 3};
          for (int c = 0; c < 4; ++c) {
            const float v = colour[c] * 257.0f * k + float(px[order[c]]) * keep;
            px[order[c]] = quint16(std::clamp(int(v + 0.5f), 0, 65535));
          }
        }
      } else {
        // Runs of aligned groups of eight columns that take the same pattern, coarser where the
        // shadow's coverage changes fast. Read at each group on the reduced rows, which span the
        // whole extent, so that the choice does not depend on which part of a row is visible.
        const auto coarseAt = [&](int x) {
          const int g0 = std::clamp((x & ~7) - rect.left(), 0, rect.width() - 1);
          const int g1 = std::min(g0 + 7, rect.width() - 1);
          const float across = std::abs(upper[size_t(g1)] - upper[size_t(g0)]) / float(std::max(1, g1 - g0));
          const float down = std::abs(lower[size_t(g0)] - upper[size_t(g0)]) / float(factor_);
          return ditherCoarseness(std::max(across, down) * colour[3]);
        };
        for (int x = xa; x < xb;) {
          const int coarseness = coarseAt(x);
          int end = std::min(xb, (x | 7) + 1);
          while (end < xb && coarseAt(end) == coarseness) end = std::min(xb, end + 8);
          quint32* px = reinterpret_cast<quint32*>(line) + (x - origin.x());
          if (vectorKernels()) shadeRow(px, cover + (x - xa), end - x, x, y, colour, coarseness);
          else shadeRowScalar(px, cover + (x - xa), end - x, x, y, colour, coarseness);
          x = end;
        }
      }
    }
  }
}

void drawBlurredDisc(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma) {
  QPainterPath disc;
  disc.addEllipse(centre, radius, radius);
  SoftShape::make(disc, painter.deviceTransform(), sigma, paintedDeviceRect(painter)).draw(painter, color);
}

void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double sigma, QPointF offset) {
  SoftShape::make(shape.translated(offset), painter.deviceTransform(), sigma, paintedDeviceRect(painter))
      .draw(painter, color);
}

void overRowScalar(const quint32* src, quint32* dst, int count) {
  for (int x = 0; x < count; ++x) {
    const quint32 s = src[x], keep = 255 - (s >> 24);
    if (keep == 255) continue;
    quint32 mixed = s;
    if (keep != 0) {
      const quint32 d = dst[x];
      for (int shift = 0; shift < 32; shift += 8) {
        // d × keep / 255 rounded to nearest, exactly, over 0..255²; the sum stays within its byte
        // because a premultiplied channel is at most its alpha.
        const quint32 t = ((d >> shift) & 0xff) * keep + 128;
        mixed += ((t + (t >> 8)) >> 8) << shift;
      }
    }
    dst[x] = mixed;
  }
}

void overRow(const quint32* src, quint32* dst, int count) {
  int x = 0;
#ifdef __SSE2__
  // Four pixels at a time in 16-bit lanes; d × keep + 128 + its high byte stays below 2¹⁶.
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaBits = _mm_set1_epi32(int(0xff000000u));
  const __m128i all = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  const int vectorEnd = vectorKernels() ? count : 0;
  for (; x + 4 <= vectorEnd; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i alpha = _mm_and_si128(s, alphaBits);
    const int transparent = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
    if (transparent == 0xffff) continue;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBits)) == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
      continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    auto keepOf = [&](__m128i s16) {  // 255 − alpha in every lane of its pixel
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xff), 0xff);
      return _mm_sub_epi16(all, a);
    };
    auto scaled = [&](__m128i d16, __m128i keep) {
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, keep), half);
      return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = scaled(_mm_unpacklo_epi8(d, zero), keepOf(_mm_unpacklo_epi8(s, zero)));
    const __m128i hi = scaled(_mm_unpackhi_epi8(d, zero), keepOf(_mm_unpackhi_epi8(s, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi8(s, _mm_packus_epi16(lo, hi)));
  }
#endif
  overRowScalar(src + x, dst + x, count - x);
}

}  // namespace vantorel
