#include "raster/AreaScale.h"

// Sections: the taps of an area or a box along one axis · the pass down (plain, SSE2) · the pass
// across (plain, SSE2) and their table of forms · rows from both passes · the region sampler ·
// halving, padding and area scaling.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "system/VectorState.h"
#include "system/Workers.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

// Weights in 1/4096: fine enough that rounding them moves no output by more than a fraction of
// a level, coarse enough that a 4096-weighted sum of bytes fits 32 bits with room to spare.
constexpr int weightBits = 12;
constexpr int weightOne = 1 << weightBits;

// For each output index, the source indices [first, first + count) it covers and their weights
// (which sum to exactly weightOne).
struct Taps {
  int maxCount = 0;
  std::vector<int> first, count;
  std::vector<quint32> weights;  // maxCount per output index
};

// Output index o's taps: the source pixels [lo, hi) overlaps (of source), each weighted by how
// much of it lies inside, in 1/weightOne. Cumulative rounding keeps the sum exact, so flat areas
// stay exactly flat.
void setTaps(Taps& t, int o, double lo, double hi, int source) {
  const int i0 = std::clamp(int(std::floor(lo)), 0, source - 1);
  const int i1 = std::clamp(int(std::ceil(hi)), i0 + 1, source);
  const int n = std::min(i1 - i0, t.maxCount);
  int given = 0;
  double covered = 0;
  for (int k = 0; k < n; ++k) {
    const int i = i0 + k;
    covered += std::max(0.0, std::min(hi, i + 1.0) - std::max(lo, double(i)));
    const int upTo = k == n - 1 ? weightOne : int(std::lround(covered / (hi - lo) * weightOne));
    t.weights[size_t(o) * size_t(t.maxCount) + size_t(k)] = quint32(upTo - given);
    given = upTo;
  }
  t.first[size_t(o)] = i0;
  t.count[size_t(o)] = n;
}

Taps areaTaps(int source, int target) {
  Taps t;
  const double step = double(source) / target;
  t.maxCount = int(std::ceil(step)) + 1;
  t.first.resize(size_t(target));
  t.count.resize(size_t(target));
  t.weights.assign(size_t(target) * size_t(t.maxCount), 0);
  for (int o = 0; o < target; ++o) {
    const double lo = o * step, hi = std::min(double(source), (o + 1) * step);
    setTaps(t, o, lo, hi, source);
  }
  return t;
}

// Taps of device indices [first, first + count) for a source of the given length placed at
// origin with k device pixels per source pixel: the box max(1, 1/k) wide around each device
// pixel's centre, cut to the source (or its nearest edge pixel when the box misses it entirely).
Taps boxTaps(int source, int first, int count, double origin, double k) {
  Taps t;
  const double width = std::max(1.0, 1.0 / k);
  t.maxCount = int(std::ceil(width)) + 1;
  t.first.resize(size_t(count));
  t.count.resize(size_t(count));
  t.weights.assign(size_t(count) * size_t(t.maxCount), 0);
  for (int o = 0; o < count; ++o) {
    const double centre = (first + o + 0.5 - origin) / k;
    double lo = std::max(0.0, centre - width / 2), hi = std::min(double(source), centre + width / 2);
    if (!(hi - lo > 1e-9)) {
      const double edge = std::clamp(std::floor(centre), 0.0, double(source - 1));
      lo = edge;
      hi = edge + 1;
    }
    setTaps(t, o, lo, hi, source);
  }
  return t;
}

void repeatBorder(QImage& out, int pad) {
  if (pad <= 0) return;
  const int w = out.width() - 2 * pad, h = out.height() - 2 * pad;
  for (int y = pad; y < pad + h; ++y) {
    quint32* row = reinterpret_cast<quint32*>(out.scanLine(y));
    std::fill(row, row + pad, row[pad]);
    std::fill(row + pad + w, row + out.width(), row[pad + w - 1]);
  }
  const size_t bytes = size_t(out.width()) * 4;
  for (int y = 0; y < pad; ++y) {
    std::memcpy(out.scanLine(y), out.constScanLine(pad), bytes);
    std::memcpy(out.scanLine(pad + h + y), out.constScanLine(pad + h - 1), bytes);
  }
}

template <typename Work>
void inBands(int rows, int threads, Work work) {
  const int n = std::clamp(threads, 1, 64);
  if (n == 1 || rows < 64) {
    work(0, rows);
    return;
  }
  forEachBand(rows, (rows + n - 1) / n, n, work);
}

// Rounding and shifts of the two passes: a row sum of weightBits-weighted bytes becomes 1/128 of
// a level, and a pixel sum of weightBits-weighted 1/128 levels becomes a whole level.
constexpr int columnShift = weightBits - 7;
constexpr int pixelShift = weightBits + 7;

// out[i] = sum over k of weights[k] * rows[k][i], in 1/128 of a level, for n bytes.
// The plain form, for bytes [from, n).
void verticalPassFrom(const uchar* const* rows, const qint32* weights, int pairs, size_t from, size_t n, qint16* out) {
  for (size_t i = from; i < n; ++i) {
    qint32 sum = 1 << (columnShift - 1);
    for (int k = 0; k < 2 * pairs; ++k) sum += weights[k] * rows[k][i];
    out[i] = qint16(sum >> columnShift);
  }
}

void verticalPassScalar(const uchar* const* rows, const qint32* weights, int pairs, size_t n, qint16* out) {
  verticalPassFrom(rows, weights, pairs, 0, n, out);
}

#ifdef __SSE2__
void verticalPassSse2(const uchar* const* rows, const qint32* weights, int pairs, size_t n, qint16* out) {
  size_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (columnShift - 1));
  auto pairWeights = [&](int k) {
    return _mm_set1_epi32(int(quint32(weights[2 * k]) | (quint32(weights[2 * k + 1]) << 16)));
  };
  // 16 bytes of the output: each pair of rows times its weights, summed in 32 bits.
  auto sixteen = [&](size_t at, int count, const __m128i* w) {
    __m128i s0 = round, s1 = round, s2 = round, s3 = round;
    for (int k = 0; k < count; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k] + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k + 1] + at));
      const __m128i wk = w ? w[k] : pairWeights(k);
      const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
      const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), wk));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), wk));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), wk));
      s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), wk));
    }
    s0 = _mm_srai_epi32(s0, columnShift);
    s1 = _mm_srai_epi32(s1, columnShift);
    s2 = _mm_srai_epi32(s2, columnShift);
    s3 = _mm_srai_epi32(s3, columnShift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packs_epi32(s0, s1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_packs_epi32(s2, s3));
  };
  // The few pairs of a mild reduction (nearly every row has one) broadcast once per row, not
  // once per 16 bytes; a steep one broadcasts as it goes.
  constexpr int keptPairs = 2;
  if (pairs <= keptPairs) {
    __m128i w[keptPairs];
    for (int k = 0; k < pairs; ++k) w[k] = pairWeights(k);
    for (; i + 16 <= n; i += 16) sixteen(i, pairs, w);
  } else {
    for (; i + 16 <= n; i += 16) sixteen(i, pairs, nullptr);
  }
  verticalPassFrom(rows, weights, pairs, i, n, out);
}
#endif

// Per output pixel: where its taps start (in 16-bit lanes) and its weights as packed pairs, also
// repeated across the four 32-bit lanes of a vector, so the vector loop multiplies by them as
// they lie in memory.
struct PackedTaps {
  std::vector<int> offset;
  std::vector<qint32> pairWeights;
  std::vector<qint32> laneWeights;  // pairWeights, each four times
  std::vector<quint8> used;         // pairs that weigh anything, per output pixel
};

PackedTaps packTaps(const Taps& taps, int pairs, int width) {
  PackedTaps p;
  p.offset.resize(size_t(width));
  p.used.resize(size_t(width));
  p.pairWeights.resize(size_t(width) * size_t(pairs));
  for (int x = 0; x < width; ++x) {
    const quint32* w = &taps.weights[size_t(x) * size_t(taps.maxCount)];
    auto weight = [&](int k) { return k < taps.count[size_t(x)] ? w[k] : 0u; };
    p.offset[size_t(x)] = taps.first[size_t(x)] * 4;
    p.used[size_t(x)] = quint8(std::min(pairs, (taps.count[size_t(x)] + 1) / 2));
    for (int k = 0; k < pairs; ++k)
      p.pairWeights[size_t(x) * size_t(pairs) + size_t(k)] = qint32(weight(2 * k) | (weight(2 * k + 1) << 16));
  }
  p.laneWeights.resize(p.pairWeights.size() * 4);
  for (size_t i = 0; i < p.pairWeights.size(); ++i) std::fill_n(p.laneWeights.begin() + qsizetype(4 * i), 4, p.pairWeights[i]);
  return p;
}

// The plain form, for output pixels [from, width).
void horizontalPassFrom(const qint16* column, const PackedTaps& taps, int pairs, int from, int width, uchar* out) {
  const qint32* weights = taps.pairWeights.data() + size_t(from) * size_t(pairs);
  for (int x = from; x < width; ++x, weights += pairs) {
    const qint16* c = column + taps.offset[size_t(x)];
    for (int ch = 0; ch < 4; ++ch) {
      qint32 sum = 1 << (pixelShift - 1);
      for (int k = 0; k < pairs; ++k) {
        sum += (weights[k] & 0xffff) * c[8 * k + ch] + (weights[k] >> 16) * c[8 * k + 4 + ch];
      }
      out[4 * x + ch] = uchar(std::clamp(sum >> pixelShift, 0, 255));
    }
  }
}

// One output row from the vertically averaged one: each pixel sums its taps across.
void horizontalPassScalar(const qint16* column, const PackedTaps& taps, int pairs, int width, uchar* out) {
  horizontalPassFrom(column, taps, pairs, 0, width, out);
}

#ifdef __SSE2__
// Two pixels at a time, each in its own four 32-bit sums, packed and stored together.
void horizontalPassSse2(const qint16* column, const PackedTaps& taps, int pairs, int width, uchar* out) {
  int x = 0;
  const __m128i round = _mm_set1_epi32(1 << (pixelShift - 1));
  const __m128i* weights = reinterpret_cast<const __m128i*>(taps.laneWeights.data());
  // Each pair's two pixels (a0 a1 a2 a3 b0 b1 b2 b3) as (a0 b0 a1 b1 ...), times its weights.
  auto pair = [](const qint16* c, const __m128i* w) {
    const __m128i ab = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    return _mm_madd_epi16(_mm_unpacklo_epi16(ab, _mm_srli_si128(ab, 8)), _mm_loadu_si128(w));
  };
  for (; x + 2 <= width; x += 2) {
    const qint16* c0 = column + taps.offset[size_t(x)];
    const qint16* c1 = column + taps.offset[size_t(x) + 1];
    const __m128i* w0 = weights + size_t(x) * size_t(pairs);
    const __m128i* w1 = w0 + pairs;
    __m128i s0 = round, s1 = round;
    // Past the pairs that weigh anything, the rest add nothing to either sum.
    const int used = std::max(taps.used[size_t(x)], taps.used[size_t(x) + 1]);
    for (int k = 0; k < used; ++k) {
      s0 = _mm_add_epi32(s0, pair(c0 + 8 * k, w0 + k));
      s1 = _mm_add_epi32(s1, pair(c1 + 8 * k, w1 + k));
    }
    const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(s0, pixelShift), _mm_srai_epi32(s1, pixelShift));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(packed, packed));
  }
  horizontalPassFrom(column, taps, pairs, x, width, out);
}
#endif

// The scaler's two passes over rows.
struct AreaPasses {
  void (*down)(const uchar* const* rows, const qint32* weights, int pairs, size_t n, qint16* out);
  void (*across)(const qint16* column, const PackedTaps& taps, int pairs, int width, uchar* out);
};

const AreaPasses& areaPasses(KernelForm form) {
  static constexpr KernelTables<AreaPasses> tables{
      {verticalPassScalar, horizontalPassScalar},
      VANTOREL_SSE2_TABLE({verticalPassSse2, horizontalPassSse2})};
  return tables[form];
}


// Output rows [y0, y1) from the vertical taps down and the packed horizontal ones, each written
// where rowOut(y) points. The taps may index a border of pad pixels around the image that repeat
// its edge: an edge row stands in for the rows beyond it, and the vertically averaged row is
// extended by its edge values, which is what averaging a padded copy down would give.
template <typename RowOut>
void separableRows(const AreaPasses& passes, const QImage& image, int pad, const Taps& down, const PackedTaps& packed,
                   int pairs, int width, int y0, int y1, RowOut rowOut) {
  clearUpperVectorState();
  const int sw = image.width(), sh = image.height();
  // The vertically averaged row in 1/128 of a level (so it fits a signed 16-bit lane), with
  // room after its end for the zero-weighted partners of the last taps.
  std::vector<qint16> column(size_t(sw + 2 * pad + 2 * pairs + 2) * 4, 0);
  qint16* inner = column.data() + size_t(pad) * 4;
  std::vector<const uchar*> rows(size_t(2 * pairs));
  std::vector<qint32> rowWeights(size_t(2 * pairs));
  for (int y = y0; y < y1; ++y) {
    const int first = down.first[size_t(y)];
    // Only the taps that weigh anything are summed (a missing partner adds 0 to each sum).
    const int count = down.count[size_t(y)];
    for (int k = 0; k < 2 * pairs; ++k) {
      const bool real = k < count;
      rows[size_t(k)] = image.constScanLine(std::clamp((real ? first + k : first) - pad, 0, sh - 1));
      rowWeights[size_t(k)] = real ? qint32(down.weights[size_t(y) * size_t(down.maxCount) + size_t(k)]) : 0;
    }
    passes.down(rows.data(), rowWeights.data(), (count + 1) / 2, size_t(sw) * 4, inner);
    for (int x = 0; x < pad; ++x) {
      std::copy_n(inner, 4, column.data() + 4 * x);
      std::copy_n(inner + size_t(sw - 1) * 4, 4, inner + size_t(sw + x) * 4);
    }
    passes.across(column.data(), packed, pairs, width, rowOut(y));
  }
}

}  // namespace

// What every row of one resampling shares: the image, its place, and the taps across.
struct RegionSampler::Plan {
  QImage image;
  QRectF frame;
  int left = 0, width = 0, pad = 0;
  double ky = 1;
  const AreaPasses* passes = nullptr;
  Taps across;
  int pairs = 0;  // for the boxes down that ky gives
  PackedTaps packed;
};

RegionSampler::RegionSampler(const QImage& image, const QRectF& frame, int left, int width, int pad, KernelForm form) {
  if (image.isNull() || width <= 0 || !(frame.width() > 0) || !(frame.height() > 0) || pad < 0) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) return;
  const int w = image.width() + 2 * pad, h = image.height() + 2 * pad;
  const double kx = frame.width() / w, ky = frame.height() / h;
  if (!std::isfinite(kx) || !std::isfinite(ky) || !std::isfinite(frame.left()) || !std::isfinite(frame.top()))
    return;
  // A box wider than a few hundred pixels would need taps no 16-bit lane can sum.
  if (kx < 1.0 / 64 || ky < 1.0 / 64) return;
  auto plan = std::make_shared<Plan>();
  plan->image = image;
  plan->frame = frame;
  plan->left = left;
  plan->width = width;
  plan->pad = pad;
  plan->ky = ky;
  plan->passes = &areaPasses(form);
  plan->across = boxTaps(w, left, width, frame.left(), kx);
  plan->pairs = (std::max(plan->across.maxCount, boxTaps(h, 0, 1, frame.top(), ky).maxCount) + 1) / 2;
  plan->packed = packTaps(plan->across, plan->pairs, width);
  plan_ = std::move(plan);
}

int RegionSampler::width() const { return plan_ ? plan_->width : 0; }

QImage RegionSampler::rows(int top, int height) const {
  if (!plan_ || height <= 0) return {};
  QImage out(plan_->width, height, plan_->image.format());
  if (out.isNull()) return {};
  rowsInto(top, height, out.bits(), out.bytesPerLine());
  return out;
}

void RegionSampler::rowsInto(int top, int height, uchar* first, qsizetype stride) const {
  if (!plan_ || height <= 0) return;
  const Plan& p = *plan_;
  const Taps down = boxTaps(p.image.height() + 2 * p.pad, top, height, p.frame.top(), p.ky);
  const int pairs = (std::max(p.across.maxCount, down.maxCount) + 1) / 2;
  const PackedTaps packed = pairs == p.pairs ? PackedTaps{} : packTaps(p.across, pairs, p.width);
  separableRows(*p.passes, p.image, p.pad, down, pairs == p.pairs ? p.packed : packed, pairs, p.width, 0, height,
                [&](int y) { return first + y * stride; });
}

QImage resampledRegion(const QImage& image, const QRectF& frame, const QRect& region, int pad, KernelForm form) {
  if (region.isEmpty()) return {};
  return RegionSampler(image, frame, region.left(), region.width(), pad, form).rows(region.top(), region.height());
}

QImage halvedImage(const QImage& image) {
  clearUpperVectorState();
  const int w = image.width() / 2, h = image.height() / 2;
  if (w <= 0 || h <= 0) return {};
  QImage out(w, h, image.format());
  if (out.isNull()) return {};
  for (int y = 0; y < h; ++y) {
    const uchar* a = image.constScanLine(2 * y);
    const uchar* b = image.constScanLine(2 * y + 1);
    uchar* o = out.scanLine(y);
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        const int i = 8 * x + c;
        o[4 * x + c] = uchar((a[i] + a[i + 4] + b[i] + b[i + 4] + 2) >> 2);
      }
    }
  }
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

QImage padded(const QImage& image, int pad) {
  if (image.isNull()) return {};
  QImage out(image.width() + 2 * pad, image.height() + 2 * pad, image.format());
  if (out.isNull()) return {};
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(out.scanLine(y + pad) + size_t(pad) * 4, image.constScanLine(y), size_t(image.width()) * 4);
  repeatBorder(out, pad);
  return out;
}

QImage areaScaled(const QImage& image, QSize target, int pad, int threads, KernelForm form) {
  if (image.isNull() || target.isEmpty() || target.width() > image.width() || target.height() > image.height() ||
      pad < 0)
    return {};
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) return {};
  QImage out(target.width() + 2 * pad, target.height() + 2 * pad, image.format());
  if (out.isNull()) return {};
  const int sw = image.width();
  const Taps across = areaTaps(sw, target.width());
  const Taps down = areaTaps(image.height(), target.height());

  // Taps are taken in pairs (a missing partner weighs 0), which is how SSE2 multiplies and adds.
  const int pairs = (std::max(across.maxCount, down.maxCount) + 1) / 2;
  const PackedTaps packed = packTaps(across, pairs, target.width());
  const AreaPasses& passes = areaPasses(form);
  inBands(target.height(), threads, [&](int y0, int y1) {
    separableRows(passes, image, 0, down, packed, pairs, target.width(), y0, y1, [&](int y) { return out.scanLine(y + pad) + size_t(pad) * 4; });
  });
  repeatBorder(out, pad);
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

}  // namespace vantorel
