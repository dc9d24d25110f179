#pragma once
// Row kernels of the PNG reader: reversing the five row filters and turning 8-bit RGB or RGBA
// rows into the 32-bit pixels the rest of the system draws. Each has a plain reference form and
// an SSE2 form giving the same bytes; the decoders take the table for this CPU once before their
// loops. Internal to the image decoders and their tests.
#include <cstddef>
#include <cstdint>

#include "system/VectorState.h"

namespace vantorel {

struct PngRowKernels {
  // Reverses one row's filter. filtered: the row as stored, without its filter-type byte; prior:
  // the previous row already unfiltered (all zeros for the first row); out: rowBytes unfiltered
  // bytes, never overlapping the other two. bytesPerPixel is 3 or 4. False for a filter type
  // that does not exist (the file is damaged).
  bool (*unfilter)(int filter, const uint8_t* filtered, const uint8_t* prior, uint8_t* out, size_t rowBytes,
                   int bytesPerPixel);
  // Two consecutive rows at once: row0 on prior, then row1 on row0's result (out0). The SSE2
  // form interleaves two Paeth rows of four-byte pixels, the second a pixel behind the first, so
  // that their dependency chains overlap; every other pair is two calls of unfilter.
  bool (*unfilterPair)(int filter0, int filter1, const uint8_t* filtered0, const uint8_t* filtered1,
                       const uint8_t* prior, uint8_t* out0, uint8_t* out1, size_t rowBytes, int bytesPerPixel);

  // Straight RGBA bytes to premultiplied ARGB32, rounding exactly as Qt's own conversion does.
  // These conversions may run in place (out at the same address as in).
  void (*rgbaToPremultipliedArgb)(const uint8_t* in, uint32_t* out, int width);
  // RGBA bytes to ARGB32 of the same alpha (straight stays straight, premultiplied premultiplied).
  void (*rgbaToArgb)(const uint8_t* in, uint32_t* out, int width);
  // RGB bytes to opaque ARGB32 (which is premultiplied and straight at once); one form serves both.
  void (*rgbToArgb)(const uint8_t* in, uint32_t* out, int width);

  // Three or four 8-bit planes to pixels of four bytes, taken from the planes in that order (a
  // null fourth plane gives 255): a planar picture as RGBA bytes, or, fed blue, green, red,
  // straight as ARGB32 on a little-endian machine.
  void (*interleavePlanes)(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* out,
                           int width);
};
[[nodiscard]] const PngRowKernels& pngRowKernels(KernelForm form = bestKernelForm());

}  // namespace vantorel
