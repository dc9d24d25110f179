#include "codecs/PngRowFilters.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

// unpremultiplied[a * 256 + c]: round(c × 255 / a), saturated for the invalid c > a.
const std::array<std::uint8_t, 256 * 256>& unpremultiplyTable() {
  static const auto table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    for (unsigned a = 1; a < 256; ++a)
      for (unsigned c = 0; c < 256; ++c) t[a * 256 + c] = std::uint8_t(std::min(255u, (c * 255 + a / 2) / a));
    return t;
  }();
  return table;
}

static_assert(std::endian::native == std::endian::little, "rows are assembled as little-endian words");

// One source row of 0xAARRGGBB words into straight RGBA bytes (as little-endian 0xAABBGGRR words).
// Only the few pixels that are neither opaque nor fully transparent go through the table.
void toStraightRgbaScalar(const std::uint32_t* src, int width, bool premultiplied, bool opaque, std::uint32_t* out) {
  const std::uint32_t forcedAlpha = opaque ? 0xff000000u : 0u;
  const auto& table = unpremultiplyTable();
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = src[x] | forcedAlpha;
    const unsigned a = p >> 24;
    if (!premultiplied || a == 255) {
      out[x] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
      continue;
    }
    const std::uint8_t* row = table.data() + a * 256;  // a == 0 maps every component to 0
    out[x] = (std::uint32_t(a) << 24) | (std::uint32_t(row[p & 0xff]) << 16) | (std::uint32_t(row[(p >> 8) & 0xff]) << 8) |
             row[(p >> 16) & 0xff];
  }
}

#if defined(__SSE2__)
// Four pixels at a time swapped in one pass; a group with any pixel not opaque takes the plain form.
void toStraightRgbaSse2(const std::uint32_t* src, int width, bool premultiplied, bool opaque, std::uint32_t* out) {
  const std::uint32_t forcedAlpha = opaque ? 0xff000000u : 0u;
  int x = 0;
  const __m128i alpha = _mm_set1_epi32(int(0xff000000u)), forced = _mm_set1_epi32(int(forcedAlpha));
  const __m128i greenAlpha = _mm_set1_epi32(int(0xff00ff00u)), low = _mm_set1_epi32(0xff);
  for (; x + 4 <= width; x += 4) {
    const __m128i p = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), forced);
    if (premultiplied && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alpha), alpha)) != 0xffff) {
      toStraightRgbaScalar(src + x, 4, premultiplied, opaque, out + x);
      continue;
    }
    const __m128i swapped = _mm_or_si128(_mm_and_si128(p, greenAlpha),
                                         _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), low),
                                                      _mm_slli_epi32(_mm_and_si128(p, low), 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), swapped);
  }
  toStraightRgbaScalar(src + x, width - x, premultiplied, opaque, out + x);
}
#endif

inline std::uint8_t paethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  return std::uint8_t(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

#if defined(__SSE2__)
// Paeth on eight bytes held as 16-bit lanes: pa = |b − c|, pb = |a − c|, pc = |a + b − 2c|, ties
// going to a, then b, as the predictor's definition orders them.
inline __m128i paethLanes(__m128i x, __m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bc = _mm_sub_epi16(b, c);
  const __m128i ac = _mm_sub_epi16(a, c);
  const __m128i abc = _mm_add_epi16(bc, ac);
  const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
  const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
  const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
  const __m128i takeA = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), _mm_set1_epi16(-1));
  const __m128i takeB = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), _mm_set1_epi16(-1));
  __m128i predicted = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
  predicted = _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, predicted));
  return _mm_sub_epi16(x, predicted);
}
#endif

// Paeth against the row above (all zero above the first row) for bytes [begin, end) of a row,
// written at the same offsets of out; 4 bytes per pixel.
void paethSpanScalar(const std::uint8_t* cur, const std::uint8_t* up, std::size_t begin, std::size_t end,
                     std::uint8_t* out) {
  std::size_t i = begin;
  for (; i < 4 && i < end; ++i) out[i] = std::uint8_t(cur[i] - paethPredictor(0, up[i], 0));
  for (; i < end; ++i) out[i] = std::uint8_t(cur[i] - paethPredictor(cur[i - 4], up[i], up[i - 4]));
}

#if defined(__SSE2__)
void paethSpanSse2(const std::uint8_t* cur, const std::uint8_t* up, std::size_t begin, std::size_t end,
                   std::uint8_t* out) {
  std::size_t i = begin;
  for (; i < 4 && i < end; ++i) out[i] = std::uint8_t(cur[i] - paethPredictor(0, up[i], 0));
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowBytes = _mm_set1_epi16(0x00ff);
  for (; i + 16 <= end; i += 16) {
    const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i x = load(cur + i), a = load(cur + i - 4), b = load(up + i), c = load(up + i - 4);
    const __m128i low = paethLanes(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                   _mm_unpacklo_epi8(c, zero));
    const __m128i high = paethLanes(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                    _mm_unpackhi_epi8(c, zero));
    // Differences wrap modulo 256; keep the low byte of each lane before packing.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_and_si128(low, lowBytes), _mm_and_si128(high, lowBytes)));
  }
  paethSpanScalar(cur, up, i, end, out);
}
#endif

}  // namespace

const PngRowFilters& pngRowFilters(KernelForm form) {
  static constexpr KernelTables<PngRowFilters> tables{{toStraightRgbaScalar, paethSpanScalar},
                                                      VANTOREL_SSE2_TABLE({toStraightRgbaSse2, paethSpanSse2})};
  return tables[form];
}

}  // namespace vantorel
