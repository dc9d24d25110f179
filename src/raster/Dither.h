#pragma once
// Ordered dither for smooth layers (gradients, blurred discs, shadows, the frosted material) when
// they are brought down to 8 bits: each pixel rounds with a threshold offset by at most half a
// level, taken from an ordered pattern by device column. A smooth ramp then turns into a fine,
// even texture instead of 1-level bands, an exact level (a flat colour) stays exactly flat, and
// the same input always gives the same pixels. The pattern is the same on every row, so the PNG
// writer's Up filter cancels it wherever the layer does not change down the picture.
namespace vantorel {

// The rounding offset of device pixel (x, y), in levels: (b + 0.5) / 8 − 0.5 for the pattern's
// step b, so strictly inside (−0.5, 0.5). The eight steps are two coarse ones (0, 4), each split
// into two (0, 2), each split again (0, 1): an order of the period 2, 4 or 8. A layer that
// changes by a quarter of a level a pixel needs no finer split than the period 2, one that
// changes by an eighth none finer than 4, and coarseness 2 or 1 drops the finer splits (each
// group of steps takes its middle). Where a layer changes that fast the coarser pattern makes a
// row differ from the one above at every second or fourth pixel, in fewer rows, instead of at
// every eighth in more: the same texture, which the PNG filters and deflate encode in fewer bytes.
inline float ditherOffset(int x, int y, int coarseness = 0) {
  (void)y;
  static constexpr unsigned char order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  static constexpr float middle[3] = {0.0f, 0.5f, 1.5f};
  const float step = float(order[x & (7 >> coarseness)]) + middle[coarseness];
  return (step + 0.5f) / 8.0f - 0.5f;
}

// A layer changing by at least these many levels a device pixel, across or down, takes the
// pattern of period 4 or 2: its flat runs stay within a few pixels.
constexpr float coarseDitherSlope = 0.125f;
constexpr float coarsestDitherSlope = 0.25f;

// The coarseness of the pattern for a layer changing by slope levels a device pixel.
inline int ditherCoarseness(float slope) {
  return slope >= coarsestDitherSlope ? 2 : slope >= coarseDitherSlope ? 1 : 0;
}

// value (levels, 0..255 and fractions) rounded to a level with the pixel's offset.
inline int ditheredLevel(float value, int x, int y) {
  const int v = int(value + 0.5f + ditherOffset(x, y));
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace vantorel
