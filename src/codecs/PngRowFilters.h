#pragma once
// Row kernels of the PNG writer: the swap of the picture's words to straight RGBA bytes and the
// Paeth filter. Each has a plain reference form and an SSE2 form giving the same bytes; the
// writer takes the table for this CPU once per band. Internal to the PNG writer and its tests.
#include <cstddef>
#include <cstdint>

#include "system/VectorState.h"

namespace vantorel {

struct PngRowFilters {
  // One row of width 0xAARRGGBB words into straight RGBA bytes (as little-endian 0xAABBGGRR
  // words): unpremultiplied where premultiplied, alpha forced to 255 where opaque (the top byte
  // of an RGB32 word is not an alpha).
  void (*toStraightRgba)(const std::uint32_t* src, int width, bool premultiplied, bool opaque, std::uint32_t* out);
  // Paeth against the row above (all zero above the first row) for bytes [begin, end) of a row of
  // four-byte pixels, written at the same offsets of out and nowhere else.
  void (*paethSpan)(const std::uint8_t* cur, const std::uint8_t* up, std::size_t begin, std::size_t end,
                    std::uint8_t* out);
};
[[nodiscard]] const PngRowFilters& pngRowFilters(KernelForm form = bestKernelForm());

}  // namespace vantorel
