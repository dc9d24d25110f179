#include "raster/InteriorBands.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantorel {
namespace {

// For each row of [top, top + rows), the whole pixels [x0, x1) inside a convex polygon, a pixel and
// a half in from its outline in every direction (so near a slanted or level edge too), so that
// antialiased edges painted later never leave a gap. Each edge visits only the rows it crosses.
std::vector<std::pair<int, int>> coveredSpans(const QPolygonF& convex, int top, int rows) {
  constexpr int reach = 2;  // rows above and below whose extent must hold as well
  const int first = top - reach, count = std::max(0, rows) + 2 * reach;
  std::vector<std::pair<double, double>> extent(size_t(count), {1e300, -1e300});
  for (qsizetype i = 0; convex.size() >= 3 && i < convex.size(); ++i) {
    const QPointF a = convex[i], b = convex[(i + 1) % convex.size()];
    if (a.y() == b.y()) continue;
    const double ylo = std::min(a.y(), b.y()), yhi = std::max(a.y(), b.y());
    const int r0 = std::max(0, int(std::ceil(ylo - 0.5)) - first);
    const int r1 = std::min(count - 1, int(std::floor(yhi - 0.5)) - first);
    for (int r = r0; r <= r1; ++r) {
      const double yc = first + r + 0.5;
      const double x = a.x() + (yc - a.y()) / (b.y() - a.y()) * (b.x() - a.x());
      auto& e = extent[size_t(r)];
      e.first = std::min(e.first, x);
      e.second = std::max(e.second, x);
    }
  }
  std::vector<std::pair<int, int>> spans(size_t(std::max(0, rows)), {0, 0});
  for (size_t r = 0; r < spans.size(); ++r) {
    double lo = -1e300, hi = 1e300;
    for (size_t k = r; k <= r + 2 * reach; ++k) {
      lo = std::max(lo, extent[k].first);
      hi = std::min(hi, extent[k].second);
    }
    if (!(hi - lo > 4)) continue;
    spans[r] = {int(std::ceil(lo + 1.5)), int(std::floor(hi - 1.5))};
  }
  return spans;
}

}  // namespace

std::vector<InteriorBand> interiorBands(const QRect& rect, const QPolygonF& convex) {
  constexpr int bandRows = 8;
  std::vector<InteriorBand> bands;
  if (convex.size() < 3 || rect.isEmpty()) return bands;
  const auto spans = coveredSpans(convex, rect.top(), rect.height());
  for (int y0 = 0; y0 < rect.height(); y0 += bandRows) {
    const int y1 = std::min(rect.height(), y0 + bandRows);
    int skip0 = rect.left(), skip1 = rect.right() + 1;
    for (int y = y0; y < y1 && skip0 < skip1; ++y) {
      const auto [s0, s1] = spans[size_t(y)];
      if (s1 <= s0) skip0 = skip1;
      skip0 = std::max(skip0, s0);
      skip1 = std::min(skip1, s1);
    }
    if (skip1 - skip0 >= 16) bands.push_back({rect.top() + y0, y1 - y0, skip0, skip1});
  }
  return bands;
}

QRegion outsideBands(const QRect& rect, const std::vector<InteriorBand>& bands) {
  std::vector<QRect> rects;
  rects.reserve(bands.size() * 2 + 2);
  const int left = rect.left(), right = rect.right() + 1;
  int y = rect.top();
  for (const InteriorBand& b : bands) {
    if (b.top > y) rects.emplace_back(left, y, right - left, b.top - y);
    if (b.x0 > left) rects.emplace_back(left, b.top, b.x0 - left, b.rows);
    if (right > b.x1) rects.emplace_back(b.x1, b.top, right - b.x1, b.rows);
    y = b.top + b.rows;
  }
  if (rect.bottom() + 1 > y) rects.emplace_back(left, y, right - left, rect.bottom() + 1 - y);
  QRegion region;
  region.setRects(rects.data(), int(rects.size()));
  return region;
}

}  // namespace vantorel
