#include "raster/ShapeCoverage.h"

// Sections: flattening · cells · rows of runs · blending.
//
// The outline is flattened into straight pieces, and each piece leaves, in every pixel it crosses,
// a cell: its signed height there (the winding it adds to every pixel further right) and the part
// of that height lying right of it inside the pixel. Summing a row's cells from the left gives
// every pixel's area inside the outline exactly, for straight pieces; between cells the coverage
// is constant, so a row is a few runs whatever the shape's size.

#include <algorithm>
#include <cmath>

#include "system/Workers.h"

namespace vantorel {
namespace {

// Flattened loops of a path: pieces of curve about half a pixel long, whose chords depart from
// the arcs of even a 6-pixel dot by well under 1/255 of a pixel's area.
std::vector<QPolygonF> flattened(const QPainterPath& path) {
  std::vector<QPolygonF> loops;
  QPolygonF current;
  auto close = [&] {
    if (current.size() > 2) {
      if (current.front() != current.back()) current << current.front();
      loops.push_back(current);
    }
    current.clear();
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      close();
      current << QPointF(e);
    } else if (e.isLineTo()) {
      current << QPointF(e);
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      const QPointF p0 = current.isEmpty() ? QPointF(e) : current.back();
      const QPointF c1(e), c2(path.elementAt(i + 1)), p3(path.elementAt(i + 2));
      const double reach = QLineF(p0, c1).length() + QLineF(c1, c2).length() + QLineF(c2, p3).length();
      const int pieces = int(std::clamp(std::ceil(reach * 2), 2.0, 4096.0));
      if (current.isEmpty()) current << p0;
      for (int k = 1; k <= pieces; ++k) {
        const double t = double(k) / pieces, u = 1 - t;
        current << p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
      }
      i += 2;
    }
  }
  close();
  return loops;
}

struct Cell {
  int x;
  double cover;  // signed height the piece spans inside the pixel
  double area;   // the part of it right of the piece, within the pixel
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cells and rows

ShapeCoverage ShapeCoverage::make(const QPainterPath& outline, const QRect& visible, int threads) {
  ShapeCoverage shape;
  if (outline.isEmpty() || visible.isEmpty()) return shape;
  for (int i = 0; i < outline.elementCount(); ++i) {
    const QPainterPath::Element e = outline.elementAt(i);
    if (!std::isfinite(e.x) || !std::isfinite(e.y)) return shape;
  }
  // Cut to the visible pixels before any conversion to whole pixels, so a far-flung outline
  // never overflows one.
  const QRectF box = outline.controlPointRect() & QRectF(visible).adjusted(-2, -2, 2, 2);
  if (box.isEmpty()) return shape;
  const QRect bounds = box.toAlignedRect().adjusted(-1, -1, 1, 1) & visible;
  if (bounds.isEmpty()) return shape;
  const int left = bounds.left(), right = bounds.right() + 1, top = bounds.top(), bottom = bounds.bottom() + 1;

  struct Edge {
    QPointF lo, hi;  // lo above hi
    double sign;     // +1 running down the rows, −1 up
  };
  std::vector<Edge> edges;
  for (const QPolygonF& loop : flattened(outline)) {
    for (qsizetype i = 0; i + 1 < loop.size(); ++i) {
      const QPointF p = loop[i], q = loop[i + 1];
      if (p.y() == q.y()) continue;
      edges.push_back(q.y() > p.y() ? Edge{p, q, 1} : Edge{q, p, -1});
    }
  }

  const int stripes = (bounds.height() + stripeRows - 1) / stripeRows;
  shape.stripes_.resize(size_t(stripes));
  auto level = [](double v) { return std::clamp(int(std::lround(std::min(1.0, std::abs(v)) * 255)), 0, 255); };

  // Stripes of rows are independent: each takes the edges that cross it and sums its own rows.
  parallelFor(stripes, std::max(1, threads), [&](int stripe) {
    const int r0 = top + stripe * stripeRows, r1 = std::min(bottom, r0 + stripeRows);
    // Kept per thread: the rows' cell lists keep their room from one outline to the next.
    thread_local std::vector<std::vector<Cell>> cells;
    if (cells.size() < size_t(stripeRows)) cells.resize(size_t(stripeRows));
    for (auto& row : cells) row.clear();
    // One piece's part inside row r, from x a to x b (either order) over signed height dy.
    auto addRowPiece = [&](int r, double a, double b, double dy) {
      std::vector<Cell>& row = cells[size_t(r - r0)];
      const double lo = std::min(a, b), hi = std::max(a, b);
      if (lo >= right) return;  // it only changes pixels past the visible ones
      if (hi <= left) {
        row.push_back({left - 1, dy, 0});
        return;
      }
      const double span = hi - lo;
      double from = lo;
      if (lo < left) {
        row.push_back({left - 1, dy * (left - lo) / span, 0});
        from = left;
      }
      if (span <= 0) {
        const int c = int(std::floor(lo));
        row.push_back({c, dy, dy * (c + 1 - lo)});
        return;
      }
      const double to = std::min(hi, double(right));
      for (int c = int(std::floor(from)); c < right && double(c) < to; ++c) {
        const double x0 = std::max(from, double(c)), x1 = std::min(to, double(c + 1));
        if (x1 <= x0) continue;
        const double part = dy * (x1 - x0) / span;
        row.push_back({c, part, part * (c + 1 - (x0 + x1) / 2)});
      }
    };
    for (const Edge& e : edges) {
      if (e.hi.y() <= r0 || e.lo.y() >= r1) continue;
      const double slope = (e.hi.x() - e.lo.x()) / (e.hi.y() - e.lo.y());
      const int from = int(std::max(double(r0), std::floor(e.lo.y())));
      const int to = int(std::min(double(r1), std::ceil(e.hi.y())));
      for (int r = from; r < to; ++r) {
        const double ya = std::max(e.lo.y(), double(r)), yb = std::min(e.hi.y(), double(r + 1));
        if (yb <= ya) continue;
        addRowPiece(r, e.lo.x() + (ya - e.lo.y()) * slope, e.lo.x() + (yb - e.lo.y()) * slope, e.sign * (yb - ya));
      }
    }

    // Each row: cells summed from the left into runs of constant or per-pixel coverage.
    Stripe& out = shape.stripes_[size_t(stripe)];
    out.rows.assign(size_t(r1 - r0), {0, 0});
    std::vector<uchar>& bytes = out.bytes;
    std::vector<Stored>& runs = out.runs;
    for (int r = r0; r < r1; ++r) {
      std::vector<Cell>& row = cells[size_t(r - r0)];
      const int first = int(runs.size());
      out.rows[size_t(r - r0)] = {first, first};
      if (row.empty()) continue;
      std::sort(row.begin(), row.end(), [](const Cell& a, const Cell& b) { return a.x < b.x; });
      double acc = 0;
      auto any = [&] { return int(runs.size()) > first; };  // this row has a run
      auto addConstant = [&](int x0, int x1, int k) {
        if (x1 <= x0 || k == 0) return;
        if (any() && runs.back().x1 == x0 && runs.back().constant == k) runs.back().x1 = x1;
        else runs.push_back({x0, x1, k, 0});
      };
      auto addPixel = [&](int x, int k) {
        if (k == 0) return;
        if (!any() || runs.back().x1 != x || runs.back().constant >= 0) runs.push_back({x, x, -1, int(bytes.size())});
        bytes.push_back(uchar(k));
        runs.back().x1 = x + 1;
      };
      int next = left;  // first pixel not yet given a coverage
      for (size_t i = 0; i < row.size();) {
        const int x = row[i].x;
        double cover = 0, area = 0;
        for (; i < row.size() && row[i].x == x; ++i) {
          cover += row[i].cover;
          area += row[i].area;
        }
        if (x >= left) {
          addConstant(next, x, level(acc));
          const int k = level(acc + area);
          // A cell whose pixel ends up as full as the span before it joins that span.
          if (any() && runs.back().constant == k && runs.back().x1 == x) runs.back().x1 = x + 1;
          else addPixel(x, k);
          next = x + 1;
        }
        acc += cover;
      }
      addConstant(next, right, level(acc));
      out.rows[size_t(r - r0)].second = int(runs.size());
    }
  });
  if (std::all_of(shape.stripes_.begin(), shape.stripes_.end(), [](const Stripe& s) { return s.runs.empty(); })) return {};
  shape.bounds_ = bounds;
  return shape;
}

// ---------------------------------------------------------------------------------------------
// Blending

void ShapeCoverage::blend(QImage& target, QPoint origin, QRgb colour) const {
  if (isEmpty() || target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied) return;
  const QRect rows = QRect(origin, target.size()) & bounds_;
  for (int y = rows.top(); y <= rows.bottom(); ++y) {
    quint32* out = reinterpret_cast<quint32*>(target.scanLine(y - origin.y())) - origin.x();
    forEachRun(y, rows.left(), rows.right() + 1, [&](const Run& run) {
      if (run.cover || run.constant < 255) {
        for (int x = run.x0; x < run.x1; ++x) out[x] = coverageOver(colour, out[x], quint32(run.at(x)));
        return;
      }
      // Fully covered: coverageOver at 255, two channels to a word. (t + 128 + (t + 128) / 256)
      // / 256 is t / 255 rounded, as (t + 127) / 255 is for every t that arises.
      const quint32 ia = 255 - (colour >> 24);
      for (int x = run.x0; x < run.x1; ++x) {
        const quint32 d = out[x];
        quint32 rb = (d & 0xff00ffu) * ia + 0x800080u, ag = ((d >> 8) & 0xff00ffu) * ia + 0x800080u;
        rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
        ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
        out[x] = colour + (rb | ag);
      }
    });
  }
}

namespace {

// Scales target by the shape's coverage; outside gives what each wholly uncovered pixel
// becomes, finish what a scaled, partly covered one becomes.
template <typename Finish>
void clipTo(const ShapeCoverage& shape, QImage& target, QPoint origin, quint32 outside, Finish finish) {
  if (target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied) return;
  const QRect all(origin, target.size());
  for (int y = all.top(); y <= all.bottom(); ++y) {
    quint32* out = reinterpret_cast<quint32*>(target.scanLine(y - origin.y())) - origin.x();
    int next = all.left();
    shape.forEachRun(y, all.left(), all.right() + 1, [&](const ShapeCoverage::Run& run) {
      std::fill(out + next, out + run.x0, outside);
      if (run.cover || run.constant < 255)
        for (int x = run.x0; x < run.x1; ++x) out[x] = finish(coverageOver(out[x], 0, quint32(run.at(x))));
      next = run.x1;
    });
    std::fill(out + next, out + all.right() + 1, outside);
  }
}

}  // namespace

void ShapeCoverage::clip(QImage& target, QPoint origin) const {
  clipTo(*this, target, origin, 0u, [](quint32 pixel) { return pixel; });
}

void ShapeCoverage::clipOver(QImage& target, QPoint origin, QRgb backdrop) const {
  clipTo(*this, target, origin, backdrop, [backdrop](quint32 pixel) { return overOpaque(pixel, backdrop); });
}

double ShapeCoverage::coverageAt(int x, int y) const {
  double found = 0;
  forEachRun(y, x, x + 1, [&](const Run& run) { found = run.at(x) / 255.0; });
  return found;
}

}  // namespace vantorel
