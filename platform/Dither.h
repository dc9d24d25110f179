#pragma once
// Ordered dither for smooth layers (gradients, blurred discs, shadows, the frosted material) when
// they are brought down to 8 bits: each pixel rounds with a threshold offset by at most half a
// level, taken from an ordered pattern by device column. A smooth ramp then turns into a fine,
// even texture instead of 1-level bands, an exact level (a flat colour) stays exactly flat, and
// the same input always gives the same pixels. The pattern is the same on every row, so the PNG
// writer's Up filter cancels it wherever the layer does not change down the picture.
namespace vantorel {

// The rounding offset of device pixel (x, y), in levels: (b + 0.5) / 8 − 0.5 for the pattern's
// step b, so strictly inside (−0.5, 0.5). The eight steps are four coarse ones (0, 2, 1, 3) each
// split in two; a layer that changes by an eighth of a level a pixel or more needs no finer
// split, and coarse = true drops it (each pair takes its middle). Where a layer changes that fast
// the coarse pattern makes a row differ from the one above at every fourth pixel, in fewer rows,
// instead of at every eighth in more: the same texture, which the PNG filters and deflate encode
// in about a quarter fewer bytes.
inline float ditherOffset(int x, int y, bool coarse = false) {
  (void)y;
  static constexpr unsigned char order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const float step = coarse ? float(order[x & 3]) + 0.5f : float(order[x & 7]);
  return (step + 0.5f) / 8.0f - 0.5f;
}

// A layer changing by at least this many levels a device pixel, across or down, takes the coarse
// pattern: its flat runs stay within a few pixels.
constexpr float coarseDitherSlope = 0.125f;

// value (levels, 0..255 and fractions) rounded to a level with the pixel's offset.
inline int ditheredLevel(float value, int x, int y) {
  const int v = int(value + 0.5f + ditherOffset(x, y));
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace vantorel
