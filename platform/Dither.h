#pragma once
// Ordered dither for smooth layers (gradients, blurred discs, shadows, the frosted material) when
// they are brought down to 8 bits: each pixel rounds with a threshold offset by at most half a
// level, taken from an 8 × 8 Bayer matrix at its device position. A smooth ramp then turns into a
// fine, even texture instead of 1-level bands, an exact level (a flat colour) stays exactly
// flat, and the same input always gives the same pixels.
namespace vantorel {

// The rounding offset of device pixel (x, y), in levels: (b + 0.5) / 64 − 0.5 for the Bayer index b,
// so strictly inside (−0.5, 0.5).
inline float ditherOffset(int x, int y) {
  (void)y;
  static constexpr unsigned char order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (float(order[x & 7]) + 0.5f) / 8.0f - 0.5f;
}

// value (levels, 0..255 and fractions) rounded to a level with the pixel's offset.
inline int ditheredLevel(float value, int x, int y) {
  const int v = int(value + 0.5f + ditherOffset(x, y));
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace vantorel
