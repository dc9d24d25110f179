/*
 * Averages a picture over device pixels and scores another picture against that average. The
 * average is separable: footprints works out one axis at a time as source indices with weights,
 * and exactAreaAverage applies the horizontal and vertical sets in doubles, rounding once at the
 * end. areaAveragePsnr builds such a reference for its region and turns the mean squared channel
 * difference into decibels.
 */
#include "tests/support/AreaReference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vantorel::testsupport {
namespace {

// For each device index of [first, first + count), the source indices and weights of its
// footprint [(d − origin) / k, (d + 1 − origin) / k), normalised over the part inside the source.
struct Footprints {
  std::vector<int> first;
  std::vector<std::vector<double>> weights;
};

Footprints footprints(int first, int count, double origin, double k, int source) {
  Footprints f;
  for (int d = first; d < first + count; ++d) {
    const double lo = std::max(0.0, (d - origin) / k), hi = std::min(double(source), (d + 1 - origin) / k);
    const int i0 = std::clamp(int(std::floor(lo)), 0, source - 1);
    std::vector<double> w;
    double sum = 0;
    for (int i = i0; i < source && i < hi; ++i) {
      const double v = std::max(0.0, std::min(hi, i + 1.0) - std::max(lo, double(i)));
      w.push_back(v);
      sum += v;
    }
    // A device pixel wholly outside the frame overlaps nothing; it takes the nearest edge pixel in
    // full, which also avoids dividing by zero.
    if (sum <= 0) {
      w.assign(1, 1.0);
      sum = 1;
    }
    for (double& v : w) v /= sum;
    f.first.push_back(i0);
    f.weights.push_back(std::move(w));
  }
  return f;
}

}  // namespace

QImage exactAreaAverage(const QImage& image, const QRectF& frame, const QRect& region) {
  const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int sw = src.width(), sh = src.height();
  QImage out(region.size(), QImage::Format_ARGB32_Premultiplied);
  // Must come before the divisions by sw and sh, which are zero for a null image.
  if (src.isNull() || out.isNull()) return {};
  const Footprints across = footprints(region.left(), region.width(), frame.left(), frame.width() / sw, sw);
  const Footprints down = footprints(region.top(), region.height(), frame.top(), frame.height() / sh, sh);
  // One output row of running sums, ordered alpha, red, green, blue. The channels are
  // premultiplied, so clear pixels add no colour.
  std::vector<double> row(size_t(region.width()) * 4);
  for (int y = 0; y < region.height(); ++y) {
    std::fill(row.begin(), row.end(), 0.0);
    const auto& wy = down.weights[size_t(y)];
    for (size_t j = 0; j < wy.size(); ++j) {
      const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(down.first[size_t(y)] + int(j)));
      for (int x = 0; x < region.width(); ++x) {
        const auto& wx = across.weights[size_t(x)];
        double c[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < wx.size(); ++i) {
          const QRgb p = line[across.first[size_t(x)] + int(i)];
          c[0] += wx[i] * qAlpha(p);
          c[1] += wx[i] * qRed(p);
          c[2] += wx[i] * qGreen(p);
          c[3] += wx[i] * qBlue(p);
        }
        for (int k = 0; k < 4; ++k) row[size_t(x) * 4 + size_t(k)] += wy[j] * c[k];
      }
    }
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < region.width(); ++x) {
      const double* c = &row[size_t(x) * 4];
      auto level = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
      o[x] = qRgba(level(c[1]), level(c[2]), level(c[3]), level(c[0]));
    }
  }
  return out;
}

double areaAveragePsnr(const QImage& rendered, const QImage& image, const QRectF& frame, const QRect& region,
                       double cornerRadius) {
  const QImage reference = exactAreaAverage(image, frame, region);
  const QImage picture = rendered.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double sum = 0;
  long count = 0;
  const double reach = 1.6 * cornerRadius + 2;  // where a continuous corner's curve ends, and a little
  for (int y = region.top(); y <= region.bottom(); ++y) {
    const bool nearTopOrBottom = y < frame.top() + reach || y > frame.bottom() - reach;
    for (int x = region.left(); x <= region.right(); ++x) {
      const bool nearSide = x < frame.left() + reach || x > frame.right() - reach;
      // Only where both bands meet is a pixel dropped: radius 10 gives a reach of 18, and the
      // straight edges between the corners still count.
      if (cornerRadius > 0 && nearTopOrBottom && nearSide) continue;
      // rendered is indexed by device pixel, while the reference starts at region's top left.
      const QRgb a = picture.pixel(x, y), b = reference.pixel(x - region.left(), y - region.top());
      for (const int shift : {0, 8, 16}) {
        const double d = double((a >> shift) & 0xff) - double((b >> shift) & 0xff);
        sum += d * d;
        ++count;
      }
    }
  }
  // NaN fails every ordered comparison, so a region with nothing left to compare cannot pass a
  // minimum.
  if (count == 0) return std::numeric_limits<double>::quiet_NaN();
  const double mse = sum / double(count);
  // An error of one level in every channel gives a mean square of 1, about 48.1 dB.
  return mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace vantorel::testsupport
