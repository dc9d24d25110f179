#pragma once
// A thin line along a closed outline (a card's border), rasterised once per picture with exactly
// one coverage per pixel: the area of the pixel that the band of the line's width around the
// outline covers. Filling the ring between two offset outlines instead lets the antialiased
// coverages of its two edges overlap inside one pixel, and a tilted ring then pulses in
// brightness along its length.
#include <utility>
#include <vector>

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRgb>

namespace vantorel {

class LineCoverage {
 public:
  LineCoverage() = default;

  // outline in device pixels (its curves are followed closely), the line's width in device
  // pixels, centred on the outline; only pixels inside visible are kept. threads > 1 shares the
  // rows out; the coverage does not depend on it.
  [[nodiscard]] static LineCoverage make(const QPainterPath& outline, double width, const QRect& visible,
                                         int threads = 1);

  // Blends premultiplied colour, scaled by each pixel's coverage, source-over into the rows of
  // target (ARGB32_Premultiplied) whose top-left pixel is device pixel origin. Safe to call from
  // several threads at once on different targets.
  void blend(QImage& target, QPoint origin, QRgb premultipliedColour) const;

  // The coverage of a device pixel, 0..1.
  [[nodiscard]] double coverageAt(int x, int y) const;
  [[nodiscard]] bool isEmpty() const { return mask_.isNull(); }

 private:
  QRect bounds_;  // device pixels the mask holds
  QImage mask_;   // Alpha8 coverage over bounds_
  std::vector<std::vector<std::pair<int, int>>> runs_;  // per mask row, sorted [x0, x1) with coverage
};

}  // namespace vantorel
