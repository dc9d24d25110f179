/*
 * Enlarges a reduced image by a whole factor with bilinear weights, first across and then down.
 * Constructing an UpscaleAcross works out the column taps once and stretches each reduced row into
 * rows_; row then finds the two stored rows around a device row and blends them into 32-bit
 * pixels. Images of 32 bits a pixel use integer weights out of 256 in both passes, while RGBA64
 * ones stay at 16 bits until deepRow blends in floats and dithers. Each kernel has a plain form,
 * which also finishes the leftover pixels of its SSE2 counterpart, so the two must compute alike.
 * After construction the stored rows are only read.
 */
#include "raster/ScaleUp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/Dither.h"
#include "raster/ReducedGrid_p.h"
#include "system/Workers.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

// Packed per-channel blend of two ARGB pixels, weights out of 256.
inline quint32 mix256(quint32 x, quint32 a, quint32 y, quint32 b) {
  // Two channels share one multiply because each has 16 bits of room: with a + b = 256 a sum
  // reaches at most 255 × 256 = 65280, so nothing carries into the neighbour. For example, 100 and
  // 200 at weights 192 and 64 give 32000 >> 8 = 125.
  quint32 rb = ((x & 0xff00ffu) * a + (y & 0xff00ffu) * b) >> 8;
  // Alpha and green are moved down before the multiply, so their products already have the wanted
  // bytes in the alpha and green positions; masking replaces the shift back.
  quint32 ag = ((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b;
  return (rb & 0xff00ffu) | (ag & 0xff00ff00u);
}


// The horizontal taps of a scale-up by factor for device columns [x0, x0 + count): the two reduced
// columns and the weight of the second out of 256, as four 16-bit lanes for the vector loop.
struct AcrossTaps {
  std::vector<int> i0, i1;
  // One 32-bit weight per column, 0 to 256 inclusive; the vector loop loads four at once and
  // spreads them over the channels itself.
  std::vector<quint32> w;
};

// Columns are absolute device columns on a grid starting at 0, so x0 need not be a multiple of
// factor. lowWidth must be at least 1 for the clamp in tapFor to be valid.
AcrossTaps acrossTaps(int x0, int count, int factor, int lowWidth) {
  AcrossTaps t;
  t.i0.resize(size_t(count));
  t.i1.resize(size_t(count));
  t.w.resize(size_t(count));
  for (int x = 0; x < count; ++x) {
    const Tap tap = tapFor(x0 + x, 0, factor, lowWidth);
    t.i0[size_t(x)] = tap.i0;
    t.i1[size_t(x)] = tap.i1;
    // At factor 4, column 5 sits at 5.5 / 4 − 0.5 = 0.875, so it mixes reduced columns 0 and 1
    // with weight 224. Column 0 sits at −0.375, where both indices clamp to 0 and the weight no
    // longer matters.
    t.w[size_t(x)] = quint32(std::lround(std::clamp(tap.w, 0.0f, 1.0f) * 256));
  }
  return t;
}


void upscaleAcrossRowScalar(const quint32* low, const int* i0, const int* i1, const quint32* w, int count, quint32* out) {
  for (int x = 0; x < count; ++x) out[x] = mix256(low[i0[x]], 256 - w[x], low[i1[x]], w[x]);
}

#ifdef __SSE2__
void upscaleAcrossRowSse2(const quint32* low, const int* i0, const int* i1, const quint32* w, int count, quint32* out) {
  int x = 0;
  // Four pixels at a time in 16-bit lanes, as the scalar form: (a × (256 − w) + b × w) / 256,
  // truncated, never exceeds 16 bits.
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  for (; x + 4 <= count; x += 4) {
    // The source columns are not consecutive when enlarging, so the pixels are fetched one by one;
    // only the arithmetic is done in parallel.
    const __m128i a = _mm_setr_epi32(int(low[i0[x]]), int(low[i0[x + 1]]), int(low[i0[x + 2]]), int(low[i0[x + 3]]));
    const __m128i b = _mm_setr_epi32(int(low[i1[x]]), int(low[i1[x + 1]]), int(low[i1[x + 2]]), int(low[i1[x + 3]]));
    // Each pixel's weight in all four of its lanes.
    const __m128i w4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + x));
    // Weights are at most 256, so the signed pack to 16 bits leaves them unchanged.
    const __m128i w16 = _mm_packs_epi32(w4, w4);  // w0 w1 w2 w3, twice
    const __m128i wlo = _mm_unpacklo_epi16(w16, w16);  // w0 w0 w1 w1 w2 w2 w3 w3
    const __m128i wb0 = _mm_unpacklo_epi32(wlo, wlo);  // w0 ×4, w1 ×4
    const __m128i wb1 = _mm_unpackhi_epi32(wlo, wlo);  // w2 ×4, w3 ×4
    // Products up to 65280 exceed the signed range but fit 16 unsigned bits, which is why the low
    // half of the multiply is enough and the shift must be the logical one.
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(full, wb0)),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb0)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(full, wb1)),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb1)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
  upscaleAcrossRowScalar(low, i0 + x, i1 + x, w + x, count - x, out + x);
}
#endif

void upscaleAcrossDeepRowScalar(const quint16* low, const int* i0, const int* i1, const quint32* w, int count,
                                quint16* out) {
  for (int x = 0; x < count; ++x) {
    const quint16* a = low + 4 * i0[x];
    const quint16* b = low + 4 * i1[x];
    // Adding 128 before the shift rounds to nearest, unlike the truncating 8-bit path: 1000 and
    // 1001 at weight 128 give (256128 + 128) >> 8 = 1001. The largest sum, 65535 × 256 + 128, fits
    // easily in 32 bits.
    for (int c = 0; c < 4; ++c) out[4 * x + c] = quint16((a[c] * (256 - w[x]) + b[c] * w[x] + 128) >> 8);
  }
}

#ifdef __SSE2__
void upscaleAcrossDeepRowSse2(const quint16* low, const int* i0, const int* i1, const quint32* w, int count,
                              quint16* out) {
  int x = 0;
  // The words are made signed (less 32768) so that one multiply-add gives a × (256 − w) + b × w
  // for each channel, less 32768 × 256, which the bias restores before the shift: the same
  // integers as the scalar form. The results, less 32768 again, pack as signed words.
  const __m128i flip = _mm_set1_epi16(short(0x8000));
  // The 128 is the plain form's rounding term, folded into the same addition.
  const __m128i bias = _mm_set1_epi32(32768 * 256 + 128), half = _mm_set1_epi32(32768);
  auto pixel = [&](int at) {
    // Loads just the 8 bytes of one pixel, so the last reduced column does not read beyond its
    // row.
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + 4 * i0[at]));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + 4 * i1[at]));
    const __m128i ab = _mm_xor_si128(_mm_unpacklo_epi16(a, b), flip);
    // The low word weighs a and the high word b, matching the order in which the unpack
    // interleaves them.
    const __m128i weights = _mm_set1_epi32(int((w[at] << 16) | (256 - w[at])));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(ab, weights), bias);
    return _mm_sub_epi32(_mm_srai_epi32(sum, 8), half);
  };
  for (; x + 2 <= count; x += 2) {
    // The two pixels were left 32768 low so that words up to 65535 survive the signed pack; the
    // flip restores them.
    const __m128i packed = _mm_xor_si128(_mm_packs_epi32(pixel(x), pixel(x + 1)), flip);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), packed);
  }
  upscaleAcrossDeepRowScalar(low, i0 + x, i1 + x, w + x, count - x, out + 4 * x);
}
#endif

// One weight serves the whole row, since wy depends only on the device row. At wy = 0 the result
// is upper exactly, and at 256 it is lower.
void upscaleBlendRowsScalar(const quint32* upper, const quint32* lower, quint32 wy, int count, quint32* out) {
  for (int x = 0; x < count; ++x) out[x] = mix256(upper[x], 256 - wy, lower[x], wy);
}

#ifdef __SSE2__
void upscaleBlendRowsSse2(const quint32* upper, const quint32* lower, quint32 wy, int count, quint32* out) {
  int x = 0;
  // Four pixels at a time in 16-bit lanes: (u × (256 − w) + l × w) / 256 never exceeds 16 bits.
  const __m128i zero = _mm_setzero_si128();
  // Both weights lie in 0..256 and so fit a signed 16-bit lane.
  const __m128i wl = _mm_set1_epi16(short(wy)), wu = _mm_set1_epi16(short(256 - wy));
  for (; x + 4 <= count; x += 4) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), wu),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), wl)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), wu),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), wl)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
  upscaleBlendRowsScalar(upper + x, lower + x, wy, count - x, out + x);
}
#endif

// Two 16-bit rows blended down and dithered to 8 bits at each device pixel, in floats of levels.
void upscaleDeepBlendRowScalar(const quint16* upper, const quint16* lower, float wy, const float offsets[8], int x,
                               int count, quint32* out) {
  for (int k = 0; k < count; ++k, upper += 4, lower += 4) {
    quint32 px = 0;
    // Blue, green, red, alpha bytes of an ARGB32 word from red, green, blue, alpha words.
    constexpr int word[4] = {2, 1, 0, 3};
    for (int c = 0; c < 4; ++c) {
      const float a = float(upper[word[c]]), b = float(lower[word[c]]);
      // Dividing by 257 maps 65535 to 255 exactly, and 32896 to 128. All four channels of a pixel
      // get the same offset, so the dither by itself cannot lift a colour above its alpha.
      const float v = (a + (b - a) * wy) * (1.0f / 257.0f) + offsets[(x + k) & 7];
      // Negative values are raised to 0 before the cast, and 255 caps what the offset pushes over
      // the top, so no channel spills into the next byte.
      px |= quint32(std::min(int(std::max(v, 0.0f)), 255)) << (8 * c);
    }
    out[k] = px;
  }
}

#ifdef __SSE2__
void upscaleDeepBlendRowSse2(const quint16* upper, const quint16* lower, float wy, const float offsets[8], int x,
                             int count, quint32* out) {
  int k = 0;
  // Two pixels at a time: red and blue words swapped in place, then each lane as the plain form.
  const __m128i zero = _mm_setzero_si128();
  const __m128 toLevels = _mm_set1_ps(1.0f / 257.0f), weight = _mm_set1_ps(wy), none = _mm_setzero_ps();
  auto load = [](const quint16* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Takes words 2, 1, 0, 3 of each pixel, the same order as the word table in the plain form.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
  };
  auto level = [&](__m128i a16, __m128i b16, float offset) {
    const __m128 a = _mm_cvtepi32_ps(a16), b = _mm_cvtepi32_ps(b16);
    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), weight)), toLevels),
                                _mm_set1_ps(offset));
    return _mm_cvttps_epi32(_mm_max_ps(v, none));
  };
  for (; k + 2 <= count; k += 2) {
    const __m128i a = load(upper + 4 * k), b = load(lower + 4 * k);
    const __m128i first = level(_mm_unpacklo_epi16(a, zero), _mm_unpacklo_epi16(b, zero), offsets[(x + k) & 7]);
    const __m128i second = level(_mm_unpackhi_epi16(a, zero), _mm_unpackhi_epi16(b, zero), offsets[(x + k + 1) & 7]);
    const __m128i packed = _mm_packs_epi32(first, second);
    // The unsigned pack supplies the cap at 255 that the plain form writes out; only the low 8
    // bytes, two pixels, are stored.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(packed, packed));
  }
  // Passing x + k keeps the leftover pixel on its own column's dither offset.
  upscaleDeepBlendRowScalar(upper + 4 * k, lower + 4 * k, wy, offsets, x + k, count - k, out + k);
}
#endif

}  // namespace

// Entries follow the member order of ScaleUpKernels. The tables are static, which lets
// UpscaleAcross keep a pointer to one for as long as it lives.
const ScaleUpKernels& scaleUpKernels(KernelForm form) {
  static constexpr KernelTables<ScaleUpKernels> tables{
      {upscaleAcrossRowScalar, upscaleAcrossDeepRowScalar, upscaleBlendRowsScalar, upscaleDeepBlendRowScalar},
      VANTOREL_SSE2_TABLE(
          {upscaleAcrossRowSse2, upscaleAcrossDeepRowSse2, upscaleBlendRowsSse2, upscaleDeepBlendRowSse2})};
  return tables[form];
}

// Input that cannot be scaled (a null image, a factor below 1, another depth or an empty column
// range) leaves rows_ null: isNull then reports true and row writes nothing. The same holds if
// allocating rows_ fails.
UpscaleAcross::UpscaleAcross(const QImage& low, int factor, int x0, int x1, int threads, KernelForm form)
    : kernels_(&scaleUpKernels(form)), x0_(x0), factor_(factor) {
  deep_ = low.format() == QImage::Format_RGBA64_Premultiplied;
  const bool usable = !low.isNull() && factor >= 1 && (low.depth() == 32 || deep_) && x1 > x0;
  if (!usable) return;
  // Computed before the bands start and only read by them, so one set of taps serves all the
  // reduced rows.
  const AcrossTaps taps = acrossTaps(x0, x1 - x0, factor, low.width());
  rows_ = QImage(x1 - x0, low.height(), deep_ ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied);
  if (rows_.isNull()) return;
  if (deep_) {
    // 16 bits a channel across, rounded; the weights are the 8-bit path's.
    forEachBand(low.height(), 16, threads, [&](int j0, int j1) {
      // Called inside the band rather than before forEachBand, so that it acts on whichever thread
      // runs the kernels.
      clearUpperVectorState();
      for (int j = j0; j < j1; ++j)
        kernels_->acrossDeep(reinterpret_cast<const quint16*>(low.constScanLine(j)), taps.i0.data(), taps.i1.data(),
                             taps.w.data(), x1 - x0, reinterpret_cast<quint16*>(rows_.scanLine(j)));
    });
    return;
  }
  // Bands write separate rows of rows_. It was just created and is not shared, so scanLine, which
  // detaches a shared image, makes no copy while the bands run.
  forEachBand(low.height(), 16, threads, [&](int j0, int j1) {
    clearUpperVectorState();
    for (int j = j0; j < j1; ++j)
      kernels_->across(reinterpret_cast<const quint32*>(low.constScanLine(j)), taps.i0.data(), taps.i1.data(),
                       taps.w.data(), x1 - x0, reinterpret_cast<quint32*>(rows_.scanLine(j)));
  });
}

// Blends one device row from the stored rows. The range is cut to the prepared columns first, and
// out[0] receives the first column left after that cut.
void UpscaleAcross::row(int y, int from, int to, quint32* out) const {
  from = std::max(from, x0_);
  to = std::min(to, x0_ + rows_.width());
  // This test has to come before tapFor, which would otherwise clamp to an empty range when rows_
  // has no height.
  if (to <= from || rows_.isNull()) return;
  // Rows use the same grid as the columns, starting at device row 0. Device rows above or below
  // the image clamp to its first or last stored row.
  const Tap t = tapFor(y, 0, factor_, rows_.height());
  if (deep_) {
    deepRow(t.i0, t.i1, t.w, y, from, to, out);
    return;
  }
  // The 8-bit path rounds the weight to a 256th, as acrossTaps does; the deep path above passes it
  // on as a float.
  const quint32 wy = quint32(std::lround(std::clamp(t.w, 0.0f, 1.0f) * 256));
  const quint32* upper = reinterpret_cast<const quint32*>(rows_.constScanLine(t.i0)) + (from - x0_);
  const quint32* lower = reinterpret_cast<const quint32*>(rows_.constScanLine(t.i1)) + (from - x0_);
  kernels_->blendRows(upper, lower, wy, to - from, out);
}

void UpscaleAcross::deepRow(int i0, int i1, float w, int y, int from, int to, quint32* out) const {
  const float wy = std::clamp(w, 0.0f, 1.0f);
  const quint16* upper = reinterpret_cast<const quint16*>(rows_.constScanLine(i0)) + 4 * (from - x0_);
  const quint16* lower = reinterpret_cast<const quint16*>(rows_.constScanLine(i1)) + 4 * (from - x0_);
  float offsets[8];
  // The 0.5 turns the kernel's truncation into rounding, with the dither added around it. Eight
  // consecutive columns fill all eight slots: from = 13 starts at slot 5 and wraps to slot 0 at
  // column 16. The mask also gives a valid slot for negative columns. Eight entries suffice only
  // if ditherOffset repeats every eight columns.
  for (int k = 0; k < 8; ++k) offsets[(from + k) & 7] = 0.5f + ditherOffset(from + k, y);
  kernels_->deepBlend(upper, lower, wy, offsets, from, to - from, out);
}

// Runs both passes over the whole of out on the calling thread. A null image or a factor below 1
// leaves out as it was. out must hold 32-bit pixels, since its rows are written as quint32.
void upscaleBilinear(const QImage& low, int factor, QImage& out, QPoint outOrigin, KernelForm form) {
  clearUpperVectorState();
  if (low.isNull() || out.isNull() || factor < 1) return;
  const int w = out.width();
  // Prepares exactly the columns that out covers, so row cuts nothing off and its first pixel
  // lands at the start of the scan line.
  const UpscaleAcross across(low, factor, outOrigin.x(), outOrigin.x() + w, 1, form);
  for (int y = 0; y < out.height(); ++y)
    across.row(outOrigin.y() + y, outOrigin.x(), outOrigin.x() + w, reinterpret_cast<quint32*>(out.scanLine(y)));
}

}  // namespace vantorel
