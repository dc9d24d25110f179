#include "codecs/PngRows.h"

#include <cstdlib>
#include <cstring>

#include "system/VectorState.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

enum Filter { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

inline uint8_t paethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// Qt's rounding of c × a / 255 (qPremultiply), which the conversions must reproduce bit for bit.
inline uint32_t premultiplyChannel(uint32_t c, uint32_t a) {
  const uint32_t t = c * a;
  return (t + (t >> 8) + 0x80) >> 8;
}

// The plain filters from byte start on; bytes before it are already in out.
void unfilterTail(int filter, const uint8_t* filtered, const uint8_t* prior, uint8_t* out, size_t rowBytes, int bpp,
                  size_t start) {
  for (size_t i = start; i < rowBytes; ++i) {
    const int a = i >= size_t(bpp) ? out[i - bpp] : 0;
    const int b = prior[i];
    const int c = i >= size_t(bpp) ? prior[i - bpp] : 0;
    int predicted = 0;
    switch (filter) {
      case sub: predicted = a; break;
      case up: predicted = b; break;
      case average: predicted = (a + b) >> 1; break;
      case paeth: predicted = paethPredictor(a, b, c); break;
      default: break;
    }
    out[i] = uint8_t(filtered[i] + predicted);
  }
}

bool unfilterScalar(int filter, const uint8_t* filtered, const uint8_t* prior, uint8_t* out, size_t rowBytes,
                    int bytesPerPixel) {
  if (filter < none || filter > paeth) return false;
  if (filter == none) {
    std::memcpy(out, filtered, rowBytes);
    return true;
  }
  unfilterTail(filter, filtered, prior, out, rowBytes, bytesPerPixel, 0);
  return true;
}

bool unfilterPairScalar(int filter0, int filter1, const uint8_t* filtered0, const uint8_t* filtered1,
                        const uint8_t* prior, uint8_t* out0, uint8_t* out1, size_t rowBytes, int bytesPerPixel) {
  return unfilterScalar(filter0, filtered0, prior, out0, rowBytes, bytesPerPixel) &&
         unfilterScalar(filter1, filtered1, out0, out1, rowBytes, bytesPerPixel);
}

void rgbaToPremultipliedArgbScalar(const uint8_t* in, uint32_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 4) {
    const uint32_t a = in[3];
    out[x] = (a << 24) | (premultiplyChannel(in[0], a) << 16) | (premultiplyChannel(in[1], a) << 8) |
             premultiplyChannel(in[2], a);
  }
}

void rgbaToArgbScalar(const uint8_t* in, uint32_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 4)
    out[x] = (uint32_t(in[3]) << 24) | (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
}

void rgbToArgb(const uint8_t* in, uint32_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 3)
    out[x] = 0xff000000u | (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
}

void interleavePlanesScalar(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* out,
                            int width) {
  for (int x = 0; x < width; ++x, out += 4) {
    out[0] = p0[x];
    out[1] = p1[x];
    out[2] = p2[x];
    out[3] = p3 ? p3[x] : 255;
  }
}

#ifdef __SSE2__

// Left to the compiler, which vectorises it: no byte depends on another.
void upRow(const uint8_t* filtered, const uint8_t* prior, uint8_t* out, size_t rowBytes) {
  for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(filtered[i] + prior[i]);
}

inline __m128i loadPixel(const uint8_t* p, int) {
  uint32_t value = 0;
  std::memcpy(&value, p, 4);
  return _mm_cvtsi32_si128(int(value));
}
inline void storePixel(uint8_t* p, __m128i v) {
  const uint32_t value = uint32_t(_mm_cvtsi128_si32(v));
  std::memcpy(p, &value, 4);
}

// The Paeth predictor on 16-bit lanes: of a (left), b (above) and c (above left), the one nearest
// to a + b - c, ties going to a, then b.
inline __m128i paethPredict(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pa0 = _mm_sub_epi16(b, c), pb0 = _mm_sub_epi16(a, c);
  const __m128i pc0 = _mm_add_epi16(pa0, pb0);
  const __m128i pa = _mm_max_epi16(pa0, _mm_sub_epi16(zero, pa0));
  const __m128i pb = _mm_max_epi16(pb0, _mm_sub_epi16(zero, pb0));
  const __m128i pc = _mm_max_epi16(pc0, _mm_sub_epi16(zero, pc0));
  const __m128i smallest = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
  const __m128i takeA = _mm_cmpeq_epi16(pa, smallest);
  const __m128i takeB = _mm_andnot_si128(takeA, _mm_cmpeq_epi16(pb, smallest));
  const __m128i takeC = _mm_andnot_si128(_mm_or_si128(takeA, takeB), _mm_set1_epi16(-1));
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(takeA, a), _mm_and_si128(takeB, b)), _mm_and_si128(takeC, c));
}

// One pixel per step, its bytes side by side in one register: the filters chain from pixel to
// pixel but never between the bytes of one pixel. Three-byte pixels are read and written four
// bytes at a time, so the last one, whose fourth byte lies past the row, is left to the plain
// code; every other stray fourth byte is overwritten by the next pixel.
size_t unfilterPixelsSse2(int filter, const uint8_t* filtered, const uint8_t* prior, uint8_t* out, size_t rowBytes,
                          int bpp) {
  const size_t count = bpp == 4 ? rowBytes / 4 : (rowBytes / 3 > 0 ? rowBytes / 3 - 1 : 0);
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;  // left and upper-left pixels, as bytes (a) or 16-bit lanes (c)
  size_t i = 0;
  switch (filter) {
    case sub:
      for (; i < count; ++i) {
        a = _mm_add_epi8(loadPixel(filtered + i * bpp, bpp), a);
        storePixel(out + i * bpp, a);
      }
      break;
    case average: {
      const __m128i one = _mm_set1_epi8(1);
      for (; i < count; ++i) {
        const __m128i b = loadPixel(prior + i * bpp, bpp);
        // _mm_avg_epu8 rounds up; the filter's mean rounds down.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(loadPixel(filtered + i * bpp, bpp), mean);
        storePixel(out + i * bpp, a);
      }
      break;
    }
    case paeth: {
      __m128i a16 = zero;
      for (; i < count; ++i) {
        const __m128i b16 = _mm_unpacklo_epi8(loadPixel(prior + i * bpp, bpp), zero);
        const __m128i predicted = paethPredict(a16, b16, c);
        const __m128i x = _mm_add_epi8(loadPixel(filtered + i * bpp, bpp), _mm_packus_epi16(predicted, zero));
        storePixel(out + i * bpp, x);
        a16 = _mm_unpacklo_epi8(x, zero);
        c = b16;
      }
      break;
    }
    default:
      return 0;
  }
  return i * size_t(bpp);
}

// Four RGBA pixels to BGRA: red and blue trade places, green and alpha stay.
inline __m128i swapRedBlue(__m128i v) {
  const __m128i greenAlpha = _mm_set1_epi32(int(0xff00ff00u)), low = _mm_set1_epi32(0xff);
  return _mm_or_si128(_mm_and_si128(v, greenAlpha),
                      _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16), _mm_and_si128(_mm_srli_epi32(v, 16), low)));
}

// Two Paeth rows of four-byte pixels. One register holds row 0 at pixel k in its low half and
// row 1 at pixel k - 1 in its high half, as 16-bit lanes: the neighbours row 1 needs from row 0
// are then always the ones just computed, and one chain of instructions serves both rows.
void paethRowPairSse2(const uint8_t* filtered0, const uint8_t* filtered1, const uint8_t* prior, uint8_t* out0,
                      uint8_t* out1, size_t pixels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i byteMask = _mm_set1_epi16(0xff);
  const __m128i lowHalf = _mm_set_epi32(0, 0, -1, -1);
  const auto widen = [&](const uint8_t* p) { return _mm_unpacklo_epi8(loadPixel(p, 4), zero); };
  __m128i a = zero;                                 // [row 0 at k - 1, row 1 at k - 2]
  __m128i b = _mm_unpacklo_epi64(widen(prior), zero);  // [prior at k, row 0 at k - 1]
  __m128i c = zero;                                 // [prior at k - 1, row 0 at k - 2]
  for (size_t k = 0; k <= pixels; ++k) {
    const __m128i raw0 = k < pixels ? widen(filtered0 + 4 * k) : zero;
    const __m128i raw1 = k > 0 ? widen(filtered1 + 4 * (k - 1)) : zero;
    const __m128i raw = _mm_unpacklo_epi64(raw0, raw1);
    const __m128i predicted = paethPredict(a, b, c);
    __m128i x = _mm_and_si128(_mm_add_epi16(raw, predicted), byteMask);
    const __m128i packed = _mm_packus_epi16(x, zero);
    if (k < pixels) storePixel(out0 + 4 * k, packed);
    if (k > 0) storePixel(out1 + 4 * (k - 1), _mm_srli_si128(packed, 4));
    if (k == 0) x = _mm_and_si128(x, lowHalf);  // row 1 has no pixel left of its first
    c = b;
    b = _mm_unpacklo_epi64(k + 1 < pixels ? widen(prior + 4 * (k + 1)) : zero, x);
    a = x;
  }
}

bool unfilterSse2(int filter, const uint8_t* filtered, const uint8_t* prior, uint8_t* out, size_t rowBytes,
                  int bytesPerPixel) {
  switch (filter) {
    case none:
      std::memcpy(out, filtered, rowBytes);
      return true;
    case up:
      upRow(filtered, prior, out, rowBytes);
      return true;
    case sub:
    case average:
    case paeth: {
      clearUpperVectorState();
      const size_t done = unfilterPixelsSse2(filter, filtered, prior, out, rowBytes, bytesPerPixel);
      unfilterTail(filter, filtered, prior, out, rowBytes, bytesPerPixel, done);
      return true;
    }
    default:
      return false;
  }
}

bool unfilterPairSse2(int filter0, int filter1, const uint8_t* filtered0, const uint8_t* filtered1,
                      const uint8_t* prior, uint8_t* out0, uint8_t* out1, size_t rowBytes, int bytesPerPixel) {
  if (filter0 == paeth && filter1 == paeth && bytesPerPixel == 4) {
    clearUpperVectorState();
    paethRowPairSse2(filtered0, filtered1, prior, out0, out1, rowBytes / 4);
    return true;
  }
  return unfilterSse2(filter0, filtered0, prior, out0, rowBytes, bytesPerPixel) &&
         unfilterSse2(filter1, filtered1, out0, out1, rowBytes, bytesPerPixel);
}

void rgbaToPremultipliedArgbSse2(const uint8_t* in, uint32_t* out, int width) {
  int x = 0;
  clearUpperVectorState();
  const __m128i zero = _mm_setzero_si128();
  const __m128i rgbLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i alphaLane255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i half = _mm_set1_epi16(0x80);
  const auto premultiplyTwo = [&](__m128i rgba16) {
    // RGBA lanes to BGRA, the byte order of ARGB32 in memory.
    const __m128i bgra = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba16, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    // Alpha itself is multiplied by 255, which the rounding below maps back to alpha.
    const __m128i factor = _mm_or_si128(_mm_and_si128(alpha, rgbLanes), alphaLane255);
    const __m128i t = _mm_mullo_epi16(bgra, factor);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
  };
  const __m128i alphaBytes = _mm_set1_epi32(int(0xff000000u));
  for (; x + 4 <= width; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4));
    // Four opaque pixels, the common case, need no multiplication.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, alphaBytes), alphaBytes)) == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), swapRedBlue(v));
      continue;
    }
    const __m128i low = premultiplyTwo(_mm_unpacklo_epi8(v, zero));
    const __m128i high = premultiplyTwo(_mm_unpackhi_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
  rgbaToPremultipliedArgbScalar(in + size_t(x) * 4, out + x, width - x);
}

void rgbaToArgbSse2(const uint8_t* in, uint32_t* out, int width) {
  int x = 0;
  clearUpperVectorState();
  for (; x + 4 <= width; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), swapRedBlue(v));
  }
  rgbaToArgbScalar(in + size_t(x) * 4, out + x, width - x);
}

void interleavePlanesSse2(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* out,
                          int width) {
  int x = 0;
  clearUpperVectorState();
  const __m128i opaque = _mm_set1_epi8(char(0xff));
  for (; x + 16 <= width; x += 16) {
    auto load = [x](const uint8_t* plane) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + x)); };
    const __m128i a = load(p0), b = load(p1), c = load(p2), d = p3 ? load(p3) : opaque;
    const __m128i ab0 = _mm_unpacklo_epi8(a, b), ab1 = _mm_unpackhi_epi8(a, b);
    const __m128i cd0 = _mm_unpacklo_epi8(c, d), cd1 = _mm_unpackhi_epi8(c, d);
    __m128i* to = reinterpret_cast<__m128i*>(out + size_t(x) * 4);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(ab0, cd0));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(ab0, cd0));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(ab1, cd1));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(ab1, cd1));
  }
  interleavePlanesScalar(p0 + x, p1 + x, p2 + x, p3 ? p3 + x : nullptr, out + size_t(x) * 4, width - x);
}

#endif

}  // namespace

const PngRowKernels& pngRowKernels(KernelForm form) {
  static constexpr KernelTables<PngRowKernels> tables{
      {unfilterScalar, unfilterPairScalar, rgbaToPremultipliedArgbScalar, rgbaToArgbScalar, rgbToArgb,
       interleavePlanesScalar},
      VANTOREL_SSE2_TABLE({unfilterSse2, unfilterPairSse2, rgbaToPremultipliedArgbSse2, rgbaToArgbSse2, rgbToArgb,
                           interleavePlanesSse2})};
  return tables[form];
}

}  // namespace vantorel
