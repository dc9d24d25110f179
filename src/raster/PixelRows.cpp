/*
 * Lays one row of premultiplied 32-bit pixels over another, and adjusts the colour of
 * 16-bit-a-channel rows in place. Both jobs exist as a plain loop and, where the build has SSE2,
 * as a vector loop that takes four pixels at a time and hands the remainder to the plain one. The
 * plain loops therefore fix the arithmetic that the vector loops must reproduce, and a change to
 * one form has to be made in the other. pixelRowKernels returns the table for a form, and the two
 * public functions call through the default table.
 */
#include "raster/PixelRows.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

void overRowScalar(const quint32* src, quint32* dst, int count) {
  for (int x = 0; x < count; ++x) {
    const quint32 s = src[x], keep = 255 - (s >> 24);
    // Alpha 0 leaves dst untouched. This agrees with the vector form's mixed blocks, which add s
    // unconditionally, because a premultiplied pixel of alpha 0 has zero colour too.
    if (keep == 255) continue;
    quint32 mixed = s;
    if (keep != 0) {
      const quint32 d = dst[x];
      for (int shift = 0; shift < 32; shift += 8) {
        // d × keep / 255 rounded to nearest, exactly, over 0..255²; the sum stays within its byte
        // because a premultiplied channel is at most its alpha.
        const quint32 t = ((d >> shift) & 0xff) * keep + 128;
        // With d = 200 and alpha 128, keep is 127: t = 25400 + 128 = 25528, and (25528 + 99) >> 8
        // = 100, the nearest to 99.6.
        mixed += ((t + (t >> 8)) >> 8) << shift;
      }
    }
    dst[x] = mixed;
  }
}

#ifdef __SSE2__
void overRowSse2(const quint32* src, quint32* dst, int count) {
  int x = 0;
  // Four pixels at a time in 16-bit lanes; d × keep + 128 + its high byte stays below 2¹⁶.
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaBits = _mm_set1_epi32(int(0xff000000u));
  const __m128i all = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  for (; x + 4 <= count; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i alpha = _mm_and_si128(s, alphaBits);
    const int transparent = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
    if (transparent == 0xffff) continue;
    // Four opaque pixels replace dst outright, so dst need not be loaded; blocks mixing the two
    // kinds fall through to the full blend.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBits)) == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
      continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    auto keepOf = [&](__m128i s16) {  // 255 − alpha in every lane of its pixel
      // Selector 0xff copies word 3, the alpha, over all four words of a pixel, in the low and
      // then the high half.
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xff), 0xff);
      return _mm_sub_epi16(all, a);
    };
    auto scaled = [&](__m128i d16, __m128i keep) {
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, keep), half);
      return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = scaled(_mm_unpacklo_epi8(d, zero), keepOf(_mm_unpacklo_epi8(s, zero)));
    const __m128i hi = scaled(_mm_unpackhi_epi8(d, zero), keepOf(_mm_unpackhi_epi8(s, zero)));
    // Both halves are at most 255, so the pack loses nothing, and the byte-wise add cannot wrap
    // while src is premultiplied.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi8(s, _mm_packus_epi16(lo, hi)));
  }
  overRowScalar(src + x, dst + x, count - x);
}
#endif

void saturateAndWashRowScalar(quint16* rgba, int count, float saturation, float white) {
  for (int x = 0; x < count; ++x, rgba += 4) {
    const int alpha = rgba[3];
    // Skipping here also avoids dividing by zero in unit.
    if (alpha == 0) continue;
    // Straight colour in 0..1, saturated about its luma, washed with white, premultiplied again.
    const float a = float(alpha) / 65535.0f, unit = 1.0f / float(alpha);
    const float c[3] = {float(rgba[0]) * unit, float(rgba[1]) * unit, float(rgba[2]) * unit};
    const float luma = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    for (int i = 0; i < 3; ++i) {
      // A saturation above 1 pushes channels away from the luma and possibly out of range, hence
      // the clamp; a grey pixel equals its luma and is unchanged by this step.
      const float saturated = std::clamp(luma + (c[i] - luma) * saturation, 0.0f, 1.0f);
      // Half grey at alpha 32768 (words of 16384) with white 0.2 becomes 0.5 × 0.8 + 0.2 = 0.6,
      // then 19660.8 + 0.5, stored as 19661. The cap at alpha keeps the pixel premultiplied.
      rgba[i] = quint16(std::min(float(alpha), (saturated * (1 - white) + white) * a * 65535.0f + 0.5f));
    }
  }
}

#ifdef __SSE2__
void saturateAndWashRowSse2(quint16* rgba, int count, float saturation, float white) {
  int x = 0;
  // Four pixels at a time, a channel to a register, each lane as the plain form; pixels of alpha
  // 0 keep their words.
  const __m128i zero = _mm_setzero_si128(), flip = _mm_set1_epi16(short(0x8000)), half16 = _mm_set1_epi32(32768);
  const __m128 levels = _mm_set1_ps(65535.0f), one = _mm_set1_ps(1.0f), none = _mm_setzero_ps();
  const __m128 k = _mm_set1_ps(saturation), w = _mm_set1_ps(white), keep = _mm_set1_ps(1 - white);
  const __m128 kr = _mm_set1_ps(0.2126f), kg = _mm_set1_ps(0.7152f), kb = _mm_set1_ps(0.0722f), round = _mm_set1_ps(0.5f);
  for (; x + 4 <= count; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(rgba + 4 * x);
    const __m128i p01 = _mm_loadu_si128(at), p23 = _mm_loadu_si128(at + 1);
    // Two rounds of interleaving turn four RGBA pixels into runs of one channel: t0 holds pixels 0
    // and 2, t1 holds 1 and 3, and rg then holds four reds followed by four greens.
    const __m128i t0 = _mm_unpacklo_epi16(p01, p23), t1 = _mm_unpackhi_epi16(p01, p23);
    const __m128i rg = _mm_unpacklo_epi16(t0, t1), ba = _mm_unpackhi_epi16(t0, t1);
    const __m128i words[4] = {_mm_unpacklo_epi16(rg, zero), _mm_unpackhi_epi16(rg, zero), _mm_unpacklo_epi16(ba, zero),
                              _mm_unpackhi_epi16(ba, zero)};
    const __m128 alpha = _mm_cvtepi32_ps(words[3]);
    const __m128i empty = _mm_cmpeq_epi32(words[3], zero);
    // Lanes of alpha 0 divide by zero here; their results are discarded by the empty mask below.
    const __m128 a = _mm_div_ps(alpha, levels), unit = _mm_div_ps(one, alpha);
    __m128 c[3];
    for (int i = 0; i < 3; ++i) c[i] = _mm_mul_ps(_mm_cvtepi32_ps(words[i]), unit);
    const __m128 luma = _mm_add_ps(_mm_add_ps(_mm_mul_ps(kr, c[0]), _mm_mul_ps(kg, c[1])), _mm_mul_ps(kb, c[2]));
    __m128i out[3];
    for (int i = 0; i < 3; ++i) {
      const __m128 saturated = _mm_min_ps(_mm_max_ps(_mm_add_ps(luma, _mm_mul_ps(_mm_sub_ps(c[i], luma), k)), none), one);
      // The operations keep the plain form's order, since regrouping float products could round to
      // a different word.
      const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(saturated, keep), w), a), levels), round);
      const __m128i level = _mm_cvttps_epi32(_mm_min_ps(v, alpha));
      out[i] = _mm_or_si128(_mm_and_si128(empty, words[i]), _mm_andnot_si128(empty, level));
    }
    // Words again (less 32768, packed signed, restored), then back to red, green, blue, alpha order.
    auto pack = [&](__m128i lo, __m128i hi) {
      // SSE2 packs 32-bit lanes to 16 bits only with signed saturation, which would cut 65535 to
      // 32767. Shifted down it packs as 32767, and flipping the top bit gives 65535 back.
      return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, half16), _mm_sub_epi32(hi, half16)), flip);
    };
    const __m128i rg2 = pack(out[0], out[1]), ba2 = pack(out[2], words[3]);
    const __m128i u = _mm_unpacklo_epi16(rg2, ba2), v = _mm_unpackhi_epi16(rg2, ba2);
    _mm_storeu_si128(at, _mm_unpacklo_epi16(u, v));
    _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(u, v));
  }
  saturateAndWashRowScalar(rgba + 4 * x, count - x, saturation, white);
}
#endif

}  // namespace

const PixelRowKernels& pixelRowKernels(KernelForm form) {
  static constexpr KernelTables<PixelRowKernels> tables{
      {overRowScalar, saturateAndWashRowScalar},
      VANTOREL_SSE2_TABLE({overRowSse2, saturateAndWashRowSse2})};
  return tables[form];
}

void overRow(const quint32* src, quint32* dst, int count) { pixelRowKernels().over(src, dst, count); }

void saturateAndWashRow(quint16* rgba, int count, float saturation, float white) {
  pixelRowKernels().saturateAndWash(rgba, count, saturation, white);
}

}  // namespace vantorel
