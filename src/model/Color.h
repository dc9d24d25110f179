#pragma once
// An sRGB colour with straight (non-premultiplied) components in 0..1, as the toolkit's colour
// values are written; converted to QColor only where it is painted.
#include <QColor>

namespace vantorel {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double opacity = 1;

  friend bool operator==(const Color&, const Color&) = default;

  // The colour with its opacity multiplied by factor, as the toolkit's opacity modifier does.
  [[nodiscard]] constexpr Color withOpacity(double factor) const { return {red, green, blue, opacity * factor}; }
  [[nodiscard]] QColor toQColor() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity)); }

  // The toolkit's named colours (light appearance).
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color systemRed() { return {1.0, 0.231, 0.188, 1}; }
  static constexpr Color systemYellow() { return {1.0, 0.8, 0.0, 1}; }
  static constexpr Color systemGreen() { return {0.157, 0.804, 0.255, 1}; }
};

}  // namespace vantorel
