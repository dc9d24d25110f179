#pragma once
// How far apart two pictures of one size are on average, for comparisons that allow for
// resampling and antialiasing rather than asking for exact pixels.
#include <cstdlib>

#include <QImage>

namespace vantorel {

enum class Compared { colour, colourAndAlpha };

// Mean absolute difference per channel, in 0..255: of the colour of the straight pixels, or of
// colour and alpha of the premultiplied ones (where a transparent pixel's colour does not count).
[[nodiscard]] inline double meanDifference(const QImage& a, const QImage& b, Compared compared) {
  const bool alpha = compared == Compared::colourAndAlpha;
  const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
  const QImage x = a.convertToFormat(format);
  const QImage y = b.convertToFormat(format);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      if (alpha) sum += std::abs(qAlpha(p) - qAlpha(q));
    }
  }
  return sum / ((alpha ? 4.0 : 3.0) * x.width() * x.height());
}

}  // namespace vantorel
