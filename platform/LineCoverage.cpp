#include "platform/LineCoverage.h"

// Each pixel's coverage is the pixel's area inside the band |distance to the outline| ≤ width/2.
// Near a straight piece of outline that is exact from the distance alone: the pixel square,
// projected onto the outline's normal, spreads over a trapezoid (a box when the outline runs
// along an axis), and the band takes the part of that trapezoid within width/2 of the outline.
// The outline is flattened finely (its curves are far larger than a pixel) and every pixel takes
// the coverage from its nearest piece.

#include <algorithm>
#include <cmath>

#include "platform/Workers.h"

namespace vantorel {
namespace {

// Pieces per cubic: a curve of a card's corner spans at most a few hundred pixels, so pieces stay
// well under two pixels long, where a chord departs from its arc by a tiny fraction of a pixel.
constexpr int piecesPerCurve = 96;

// The cumulative distribution, at x, of a unit pixel's area projected onto a direction whose
// components are (p, q), both non-negative with p² + q² = 1.
double projectedArea(double x, double p, double q) {
  const double a = std::max(p, q), b = std::min(p, q);
  if (b < 1e-6) return std::clamp(x / a + 0.5, 0.0, 1.0);
  const double outer = (a + b) / 2, inner = (a - b) / 2;
  if (x <= -outer) return 0;
  if (x <= -inner) return (x + outer) * (x + outer) / (2 * a * b);
  if (x <= inner) return (x + a / 2) / a;
  if (x < outer) return 1 - (outer - x) * (outer - x) / (2 * a * b);
  return 1;
}

std::vector<QPolygonF> flattened(const QPainterPath& path) {
  std::vector<QPolygonF> loops;
  QPolygonF current;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      if (current.size() > 1) loops.push_back(current);
      current = QPolygonF{QPointF(e)};
    } else if (e.isLineTo()) {
      current << QPointF(e);
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      const QPointF p0 = current.isEmpty() ? QPointF(e) : current.back();
      const QPointF c1(e), c2(path.elementAt(i + 1)), p3(path.elementAt(i + 2));
      for (int k = 1; k <= piecesPerCurve; ++k) {
        const double t = double(k) / piecesPerCurve, u = 1 - t;
        current << p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
      }
      i += 2;
    }
  }
  if (current.size() > 1) loops.push_back(current);
  return loops;
}

}  // namespace

LineCoverage LineCoverage::make(const QPainterPath& outline, double width, const QRect& visible, int threads) {
  LineCoverage line;
  if (outline.isEmpty() || !(width > 0) || !std::isfinite(width) || visible.isEmpty()) return line;
  const double half = width / 2, reach = half + 1;
  const QRect bounds = outline.boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect() & visible;
  if (bounds.isEmpty()) return line;
  line.bounds_ = bounds;
  line.mask_ = QImage(bounds.size(), QImage::Format_Alpha8);
  if (line.mask_.isNull()) return {};
  line.mask_.fill(0);
  line.runs_.resize(size_t(bounds.height()));

  struct Piece {
    QPointF a, b;
    double top, bottom;  // the device rows it can reach
  };
  std::vector<Piece> pieces;
  for (const QPolygonF& loop : flattened(outline)) {
    for (qsizetype i = 0; i + 1 < loop.size(); ++i) {
      const QPointF a = loop[i], b = loop[i + 1];
      // Within reach across a piece, plus the pixel and the step its walk adds beyond that.
      const double margin = 2 * reach + 3;
      pieces.push_back({a, b, std::min(a.y(), b.y()) - margin, std::max(a.y(), b.y()) + margin});
    }
  }

  // Rows are cut into stripes, each visited by every piece that reaches it, so stripes fill their
  // own rows of the mask in parallel; a pixel keeps the largest coverage any piece gives it, so
  // neither the split nor the order changes a pixel.
  constexpr int stripeRows = 64;
  const int stripes = (bounds.height() + stripeRows - 1) / stripeRows;
  parallelFor(stripes, std::max(1, threads), [&](int stripe) {
    const int y0 = bounds.top() + stripe * stripeRows, y1 = std::min(bounds.bottom() + 1, y0 + stripeRows);
    auto visit = [&](int x, int y, double coverage) {
      if (y < y0 || y >= y1 || x < bounds.left() || x > bounds.right() || coverage <= 0) return;
      uchar& m = line.mask_.scanLine(y - bounds.top())[x - bounds.left()];
      const int level = std::clamp(int(std::lround(coverage * 255)), 0, 255);
      if (level <= m) return;
      if (m == 0) {
        auto& runs = line.runs_[size_t(y - bounds.top())];
        if (!runs.empty() && runs.back().second == x) runs.back().second = x + 1;
        else runs.emplace_back(x, x + 1);
      }
      m = uchar(level);
    };
    for (const Piece& piece : pieces) {
      if (piece.bottom < y0 || piece.top >= y1) continue;
      const QPointF a = piece.a, b = piece.b;
      const QPointF d = b - a;
      const double length = std::hypot(d.x(), d.y());
      if (!(length > 1e-9)) continue;
      const QPointF t = d / length;
      const double p = std::abs(t.y()), q = std::abs(t.x());  // the normal's components
      // Beyond half the width plus the pixel's half extent along the normal, a pixel's projected
      // area lies wholly outside the line: its coverage is exactly 0, with no root to take.
      const double big = std::max(p, q), small = std::min(p, q);
      const double clear = half + (small < 1e-6 ? big / 2 : (big + small) / 2);
      const double clearSquared = clear * clear * (1 + 1e-9);
      auto coverage = [&](QPointF centre) {
        const double s = std::clamp(QPointF::dotProduct(centre - a, t), 0.0, length);
        const QPointF nearest = a + t * s;
        // A plain square root: the library's overflow-safe hypot took half the border's time.
        const double dx = centre.x() - nearest.x(), dy = centre.y() - nearest.y();
        const double squared = dx * dx + dy * dy;
        if (squared > clearSquared) return 0.0;
        const double dist = std::sqrt(squared);
        return projectedArea(dist + half, p, q) - projectedArea(dist - half, p, q);
      };
      // Walk the piece along its major axis, visiting the pixels within reach across it.
      const bool alongX = std::abs(d.x()) >= std::abs(d.y());
      const double across = reach / std::max(std::abs(t.x()), std::abs(t.y())) + 1;
      const double lo = alongX ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
      const double hi = alongX ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
      for (int m = int(std::floor(lo - reach)); m <= int(std::ceil(hi + reach)); ++m) {
        if (!alongX && (m < y0 || m >= y1)) continue;
        const double c = std::clamp(m + 0.5, lo, hi);
        const double other = alongX ? a.y() + (c - a.x()) / d.x() * d.y() : a.x() + (c - a.y()) / d.y() * d.x();
        int n0 = int(std::floor(other - across)), n1 = int(std::ceil(other + across));
        if (alongX) {
          n0 = std::max(n0, y0);
          n1 = std::min(n1, y1 - 1);
        }
        for (int n = n0; n <= n1; ++n) {
          const int x = alongX ? m : n, y = alongX ? n : m;
          visit(x, y, coverage(QPointF(x + 0.5, y + 0.5)));
        }
      }
    }
    // Runs were recorded as pixels were first touched; a row is crossed by several pieces, so
    // order and merge them.
    for (int y = y0; y < y1; ++y) {
      auto& runs = line.runs_[size_t(y - bounds.top())];
      std::sort(runs.begin(), runs.end());
      std::vector<std::pair<int, int>> merged;
      for (const auto& r : runs) {
        if (!merged.empty() && r.first <= merged.back().second) merged.back().second = std::max(merged.back().second, r.second);
        else merged.push_back(r);
      }
      runs = std::move(merged);
    }
  });
  return line;
}

void LineCoverage::blend(QImage& target, QPoint origin, QRgb colour) const {
  if (mask_.isNull() || target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied) return;
  const QRect rows = QRect(origin, target.size()) & bounds_;
  const quint32 ca = qAlpha(colour), cr = qRed(colour), cg = qGreen(colour), cb = qBlue(colour);
  for (int y = rows.top(); y <= rows.bottom(); ++y) {
    const uchar* m = mask_.constScanLine(y - bounds_.top());
    QRgb* out = reinterpret_cast<QRgb*>(target.scanLine(y - origin.y()));
    for (const auto& [x0, x1] : runs_[size_t(y - bounds_.top())]) {
      for (int x = std::max(x0, rows.left()); x < std::min(x1, rows.right() + 1); ++x) {
        const quint32 k = m[x - bounds_.left()];
        if (k == 0) continue;
        // Colour × coverage, then source-over, each rounded: (v × k + 127) / 255.
        auto scaled = [](quint32 v, quint32 w) { return (v * w + 127) / 255; };
        const quint32 sa = scaled(ca, k);
        const QRgb d = out[x - origin.x()];
        const quint32 ia = 255 - sa;
        out[x - origin.x()] = qRgba(int(scaled(cr, k) + scaled(qRed(d), ia)), int(scaled(cg, k) + scaled(qGreen(d), ia)),
                                    int(scaled(cb, k) + scaled(qBlue(d), ia)), int(sa + scaled(qAlpha(d), ia)));
      }
    }
  }
}

double LineCoverage::coverageAt(int x, int y) const {
  if (mask_.isNull() || !bounds_.contains(x, y)) return 0;
  return mask_.constScanLine(y - bounds_.top())[x - bounds_.left()] / 255.0;
}

}  // namespace vantorel
