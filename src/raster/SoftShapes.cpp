#include "raster/SoftShapes.h"

// Sections: the row kernels and their table · placing a layer on a painter · making a layer ·
// reading its rows back at device resolution · drawing through a painter · blending straight into
// pixels · discs and shadows.

#include <QPaintDevice>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "raster/Dither.h"
#include "raster/InteriorBands.h"
#include "raster/ReducedGrid_p.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

void coverageRunScalar(float a, float d, int n, int count, float inv, float cell, float* out) {
  for (int k = 0; k < count; ++k) out[k] = a + d * ((float(n + k) + 0.5f) * inv - 0.5f - cell);
}

#ifdef __SSE2__
void coverageRunSse2(float a, float d, int n, int count, float inv, float cell, float* out) {
  int k = 0;
  // Lane by lane the scalar form's operations in its order (no fused multiply-add).
  const __m128 va = _mm_set1_ps(a), vd = _mm_set1_ps(d), vinv = _mm_set1_ps(inv), vcell = _mm_set1_ps(cell);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128i step = _mm_setr_epi32(0, 1, 2, 3);
  for (; k + 4 <= count; k += 4) {
    const __m128 at = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(n + k), step));
    const __m128 t = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_add_ps(at, half), vinv), half), vcell);
    _mm_storeu_ps(out + k, _mm_add_ps(va, _mm_mul_ps(vd, t)));
  }
  coverageRunScalar(a, d, n + k, count - k, inv, cell, out + k);
}
#endif

// The shadow's colour (premultiplied levels, blue first) laid over count pixels by coverages in
// 0..1, dithered by column from x on (by a coarser pattern for coarseness 1 or 2): each channel is colour ×
// k + pixel × (1 − alpha × k / 255) plus the column's offset, truncated and held to 0..255. A coverage of 0 leaves a pixel as it
// is. The vector form gives exactly these bytes: every lane does the same operations in the same
// order, with no fused multiply-add.
void shadeRowScalar(quint32* px, const float* cover, int count, int x, int y, const float colour[4], int coarseness) {
  for (int i = 0; i < count; ++i) {
    const float k = std::clamp(cover[i], 0.0f, 1.0f);
    if (k <= 0) continue;
    const float keep = 1.0f - colour[3] * k / 255.0f;
    const float offset = 0.5f + ditherOffset(x + i, y, coarseness);
    quint32 out = 0;
    for (int c = 0; c < 4; ++c) {
      const float v = colour[c] * k + float((px[i] >> (8 * c)) & 0xff) * keep + offset;
      out |= quint32(std::clamp(int(v), 0, 255)) << (8 * c);
    }
    px[i] = out;
  }
}

#ifdef __SSE2__
void shadeRowSse2(quint32* px, const float* cover, int count, int x, int y, const float colour[4], int coarseness) {
  int i = 0;
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), top = _mm_set1_ps(255.5f);
  const __m128i low8 = _mm_set1_epi32(0xff);
  const __m128 alpha = _mm_set1_ps(colour[3]), levels = _mm_set1_ps(255.0f);
  // The pattern repeats every eight columns: its offsets once per run, twice over, so any four
  // columns in a row read them in one load.
  float offsets[16];
  if (count >= 4)
    for (int k = 0; k < 8; ++k) offsets[k] = offsets[k + 8] = 0.5f + ditherOffset(k, y, coarseness);
  for (; i + 4 <= count; i += 4) {
    const __m128 k = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(cover + i), zero), one);
    const __m128 keep = _mm_sub_ps(one, _mm_div_ps(_mm_mul_ps(alpha, k), levels));
    const __m128 offset = _mm_loadu_ps(offsets + ((x + i) & 7));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
    __m128i out = _mm_setzero_si128();
    for (int c = 0; c < 4; ++c) {
      const __m128 dc = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(d, 8 * c), low8));
      __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(colour[c]), k), _mm_mul_ps(dc, keep)), offset);
      // Held to 0..255.5 before truncating: the same level as truncating and then holding.
      v = _mm_min_ps(_mm_max_ps(v, zero), top);
      out = _mm_or_si128(out, _mm_slli_epi32(_mm_cvttps_epi32(v), 8 * c));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), out);
  }
  shadeRowScalar(px + i, cover + i, count - i, x + i, y, colour, coarseness);
}
#endif

}  // namespace

const SoftShapeKernels& softShapeKernels(KernelForm form) {
  static constexpr KernelTables<SoftShapeKernels> tables{
      {shadeRowScalar, coverageRunScalar},
      VANTOREL_SSE2_TABLE({shadeRowSse2, coverageRunSse2})};
  return tables[form];
}

namespace {

// The parts of an unblurred layer, antialiased, each at its opacity. Painters cache a converted
// form inside a path's shared data without a lock; a layer drawn by several painters at once
// hands each its own copy.
void fillParts(QPainter& painter, const std::vector<SoftShape::Caster>& parts, const QColor& color) {
  painter.setRenderHint(QPainter::Antialiasing);
  for (const SoftShape::Caster& c : parts) {
    QPainterPath own;
    own.setFillRule(c.shape.fillRule());
    own.addPath(c.shape);
    painter.setOpacity(c.opacity);
    painter.fillPath(own, color);
  }
}

QTransform hidpiInverse(const QPainter& painter) {
  const double dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
  return QTransform::fromScale(1 / dpr, 1 / dpr);
}

bool isIntegralTranslation(const QTransform& m, QPoint& shift) {
  // Products like inverse(S) * S carry rounding noise, so compare with a tolerance, not type().
  if (std::abs(m.m11() - 1) > 1e-9 || std::abs(m.m22() - 1) > 1e-9 || std::abs(m.m12()) > 1e-9 ||
      std::abs(m.m21()) > 1e-9 || std::abs(m.m13()) > 1e-12 || std::abs(m.m23()) > 1e-12)
    return false;
  const double dx = std::round(m.dx()), dy = std::round(m.dy());
  if (std::abs(dx - m.dx()) > 1e-6 || std::abs(dy - m.dy()) > 1e-6) return false;
  shift = QPoint(int(dx), int(dy));
  return true;
}

}  // namespace

QRect paintedDeviceRect(const QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (!device) return {};
  QRect rect;
  if (device->devType() == QInternal::Image) {
    rect = QRect(QPoint(0, 0), static_cast<QImage*>(device)->size());
  } else {
    const double dpr = device->devicePixelRatio();
    rect = QRect(0, 0, int(std::ceil(device->width() * dpr)), int(std::ceil(device->height() * dpr)));
  }
  if (painter.hasClipping()) {
    const QRectF clip = painter.deviceTransform().mapRect(painter.clipBoundingRect());
    rect &= clip.toAlignedRect();
  }
  return rect;
}

SoftShape SoftShape::make(const QPainterPath& shape, const QTransform& toDevice, double sigma, const QRect& visible) {
  return make(std::vector<Caster>{{shape, 1.0}}, toDevice, sigma, visible);
}


namespace {

// Qt's raster engine shares every fill of more than about 96 spans out over its global pool of
// threads and waits for them. With one thread in that pool (a process held to one core) each
// share is only a hand-off to that thread and back: a shadow's casters make some sixty of them,
// a millisecond of switching per frame. Painted from inside the pool, the engine fills inline,
// so there the painting is handed over once. With more threads it stays here and is shared.
template <typename Paint>
void paintInline(Paint paint) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || pool->maxThreadCount() != 1 || pool->contains(QThread::currentThread())) {
    paint();
    return;
  }
  QSemaphore done;
  pool->start([&] {
    paint();
    done.release();
  });
  done.acquire();
}

}  // namespace

SoftShape SoftShape::make(const std::vector<Caster>& group, const QTransform& toDevice, double sigma,
                          const QRect& visible, int threads) {
  SoftShape layer;
  layer.toDevice_ = toDevice;
  QRectF content;
  std::vector<Caster> parts;
  for (const Caster& c : group) {
    if (c.shape.isEmpty() || !(c.opacity > 0)) continue;
    parts.push_back({c.shape, std::min(1.0, c.opacity)});
    content |= toDevice.map(c.shape).boundingRect();
  }
  if (parts.empty() || visible.isEmpty()) return layer;
  const double scale = std::sqrt(std::abs(toDevice.m11() * toDevice.m22() - toDevice.m12() * toDevice.m21()));
  const double s = std::max(0.0, sigma) * scale;
  if (s < 0.25) {
    // Below a quarter pixel a blur changes no pixel by more than the antialiasing does.
    layer.sharp_ = std::move(parts);
    layer.deviceRect_ = content.toAlignedRect() & visible;
    return layer;
  }
  const double reach = 3.2 * s;  // beyond, an opaque shape's blur adds under 0.2/255
  layer.deviceRect_ = content.adjusted(-reach, -reach, reach, reach).toAlignedRect() & visible;
  if (layer.deviceRect_.isEmpty()) return layer;

  const int f = reductionFactor(s);
  layer.factor_ = f;
  // The reduced grid holds whatever can blur into the visible part, snapped to multiples of the
  // factor so that a layer moved by whole pixels samples the same way.
  const int margin = int(std::ceil(reach)) + 2 * f;
  QRect grid = layer.deviceRect_.adjusted(-margin, -margin, margin, margin) &
               content.toAlignedRect().adjusted(-margin, -margin, margin, margin);
  auto floorTo = [f](int v) { return int(std::floor(double(v) / f)) * f; };
  layer.lowOrigin_ = QPoint(floorTo(grid.left()), floorTo(grid.top()));
  layer.lowWidth_ = (grid.right() + 1 - layer.lowOrigin_.x() + f - 1) / f + 1;
  layer.lowHeight_ = (grid.bottom() + 1 - layer.lowOrigin_.y() + f - 1) / f + 1;

  QImage mask(layer.lowWidth_, layer.lowHeight_, QImage::Format_Alpha8);
  mask.fill(0);
  paintInline([&] {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toDevice * QTransform::fromTranslate(-layer.lowOrigin_.x(), -layer.lowOrigin_.y()) *
                   QTransform::fromScale(1.0 / f, 1.0 / f));
    for (const Caster& c : parts) {
      p.setOpacity(c.opacity);
      p.fillPath(c.shape, Qt::white);
    }
  });
  layer.coverage_.resize(size_t(layer.lowWidth_) * size_t(layer.lowHeight_));
  for (int y = 0; y < layer.lowHeight_; ++y) {
    const uchar* row = mask.constScanLine(y);
    float* out = &layer.coverage_[size_t(y) * size_t(layer.lowWidth_)];
    for (int x = 0; x < layer.lowWidth_; ++x) out[x] = row[x] / 255.0f;
  }
  blurPlane(layer.coverage_, layer.lowWidth_, layer.lowHeight_, reducedSigma(s, f), BlurEdges::transparent, threads);
  layer.tint_ = std::make_shared<TintCache>();
  return layer;
}


namespace {

// floor and ceil of a float well inside int's range, as ints: the same values as std::floor and
// std::ceil, without the library call the baseline instruction set makes of them.
inline int floorToInt(float v) {
  const int t = int(v);
  return t - (float(t) > v ? 1 : 0);
}
inline int ceilToInt(float v) {
  const int t = int(v);
  return t + (float(t) < v ? 1 : 0);
}


}  // namespace

void SoftShape::horizontalRow(int j, int x0, int x1, float* out, int skip0, int skip1) const {
  if (j < 0 || j >= lowHeight_) {
    std::fill(out, out + (x1 - x0), 0.0f);
    return;
  }
  const float* r = &coverage_[size_t(j) * size_t(lowWidth_)];
  auto cell = [&](int i) { return (i >= 0 && i < lowWidth_) ? r[i] : 0.0f; };
  const int ox = lowOrigin_.x();
  const SoftShapeKernels& kernels = softShapeKernels();
  if (factor_ == 1) {
    // Every device pixel is a cell centre: the interpolation's weight is exactly 0 (coverage is
    // never -0), so each pixel is its cell.
    for (int x = x0; x < x1; ++x) {
      if (x >= skip0 && x < skip1) x = std::min(skip1, x1) - 1;
      else out[x - x0] = cell(x - ox);
    }
    return;
  }
  const float inv = 1.0f / float(factor_);
  // The device pixels between two cell centres share their pair of cells: one floor per cell,
  // not per pixel.
  for (int x = x0; x < x1;) {
    const float u = (float(x - ox) + 0.5f) * inv - 0.5f;
    const int i = floorToInt(u);
    int end = ox + ceilToInt((float(i) + 1.5f) * float(factor_) - 0.5f);
    end = std::clamp(end, x + 1, x1);
    if (x >= skip0 && end <= skip1) {
      // Nothing reads these: the runs beyond start where they would have, so keep their values.
      x = end;
      continue;
    }
    const float a = cell(i), d = cell(i + 1) - a;
    kernels.coverageRun(a, d, x - ox, end - x, inv, float(i), out + (x - x0));
    x = end;
  }
}

void SoftShape::fillRow(int y, RowScratch& s, float* out) const {
  const double v = (y + 0.5 - lowOrigin_.y()) / factor_ - 0.5;
  const int j = int(std::floor(v));
  const float wy = float(v - j);
  const size_t n = size_t(s.x1 - s.x0);
  if (s.upper.size() != n) {
    s.upper.resize(n);
    s.lower.resize(n);
    s.row = -1 << 30;
  }
  if (j != s.row) {
    if (j == s.row + 1) {
      std::swap(s.upper, s.lower);
    } else {
      horizontalRow(j, s.x0, s.x1, s.upper.data());
    }
    horizontalRow(j + 1, s.x0, s.x1, s.lower.data());
    s.row = j;
  }
  const float* a = s.upper.data();
  const float* b = s.lower.data();
  for (size_t i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * wy;
}

double SoftShape::coverageAt(int x, int y) const {
  if (coverage_.empty() || !deviceRect_.contains(x, y)) return 0;
  RowScratch scratch{x, x + 1};
  float c = 0;
  fillRow(y, scratch, &c);
  return std::clamp(c, 0.0f, 1.0f);
}

struct SoftShape::TintCache {
  std::mutex mutex;
  QRgb color = 0;
  QImage tile;
};

QImage SoftShape::tinted(const QColor& color) const {
  if (tint_) {
    std::lock_guard lock(tint_->mutex);
    if (tint_->tile.isNull() || tint_->color != color.rgba()) {
      tint_->tile = tintedTile(color);
      tint_->color = color.rgba();
    }
    return tint_->tile;
  }
  return tintedTile(color);
}

QImage SoftShape::tintedTile(const QColor& color) const {
  QImage tile(lowWidth_, lowHeight_, QImage::Format_ARGB32_Premultiplied);
  if (tile.isNull()) return tile;
  const QRgb c = qPremultiply(color.rgba());
  const float channel[4] = {float(qAlpha(c)), float(qRed(c)), float(qGreen(c)), float(qBlue(c))};
  for (int y = 0; y < lowHeight_; ++y) {
    const float* coverage = &coverage_[size_t(y) * size_t(lowWidth_)];
    QRgb* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
    for (int x = 0; x < lowWidth_; ++x) {
      const float k = std::clamp(coverage[x], 0.0f, 1.0f);
      row[x] = qRgba(int(channel[1] * k + 0.5f), int(channel[2] * k + 0.5f), int(channel[3] * k + 0.5f),
                     int(channel[0] * k + 0.5f));
    }
  }
  return tile;
}

void SoftShape::draw(QPainter& painter, const QColor& color, const QPolygonF& covered) const {
  if (isEmpty() || color.alpha() == 0) return;
  if (!sharp_.empty()) {
    painter.save();
    fillParts(painter, sharp_, color);
    painter.restore();
    return;
  }
  // From the device space the layer was made in to the painter's device space now.
  const QTransform move = toDevice_.inverted() * painter.deviceTransform();
  QPoint shift;
  const bool aligned = isIntegralTranslation(move, shift);
  const QRect target = aligned ? deviceRect_.translated(shift) & paintedDeviceRect(painter) : QRect();
  if (aligned && target.isEmpty()) return;

  // The reduced grid, tinted, is drawn by Qt's bilinear scaled draw (whose sampling at pixel
  // centres with repeated edges is the scale-up the layer was built for). Only the layer's own
  // pixels are touched, and of those only what the covering shape leaves visible.
  painter.save();
  const QTransform hidpi = hidpiInverse(painter);
  painter.setWorldTransform(hidpi);  // device pixels from here on
  const Qt::ClipOperation op = painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip;
  if (aligned) {
    if (covered.size() >= 3) {
      painter.setClipRegion(outsideBands(target, interiorBands(target, covered)), op);
    } else {
      painter.setClipRect(target, op);
    }
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setWorldTransform(QTransform::fromScale(factor_, factor_) *
                            QTransform::fromTranslate(lowOrigin_.x(), lowOrigin_.y()) * move * hidpi);
  painter.drawImage(QPointF(0, 0), tinted(color));
  painter.restore();
}


void SoftShape::blend(QImage& target, QPoint origin, const QColor& color, const QPolygonF& covered) const {
  if (isEmpty() || color.alpha() == 0 || target.isNull()) return;
  const bool deep = target.format() == QImage::Format_RGBA64_Premultiplied;
  if (!deep && target.format() != QImage::Format_ARGB32_Premultiplied) return;
  if (!sharp_.empty()) {
    // Unblurred: the plain shapes, antialiased, in the layer's device space.
    QPainter p(&target);
    const double dpr = target.devicePixelRatio();
    p.setWorldTransform(toDevice_ * QTransform::fromTranslate(-origin.x(), -origin.y()) *
                        QTransform::fromScale(1 / dpr, 1 / dpr));
    fillParts(p, sharp_, color);
    return;
  }
  const QRect rect = deviceRect_ & QRect(origin, target.size());
  if (rect.isEmpty() || coverage_.empty()) return;
  const std::vector<InteriorBand> inner = covered.size() >= 3 ? interiorBands(rect, covered) : std::vector<InteriorBand>{};
  const SoftShapeKernels& kernels = softShapeKernels();
  const QRgb pm = qPremultiply(color.rgba());
  // Premultiplied colour in levels, in the byte order of an ARGB32 word (blue first).
  const float colour[4] = {float(qBlue(pm)), float(qGreen(pm)), float(qRed(pm)), float(qAlpha(pm))};
  std::vector<float> row(size_t(rect.width())), upper(size_t(rect.width())), lower(size_t(rect.width()));
  // Per device row: the reduced row above it, its weight towards the one below, and the columns
  // skipped under the covering shape.
  struct RowPlan {
    int j;
    float wy;
    int skip0, skip1;
  };
  std::vector<RowPlan> plan(size_t(rect.height()));
  {
    size_t band = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      while (band < inner.size() && inner[band].top + inner[band].rows <= y) ++band;
      const bool skips = band < inner.size() && inner[band].top <= y;
      const int skip0 = skips ? std::clamp(inner[band].x0, rect.left(), rect.right() + 1) : rect.right() + 1;
      const int skip1 = skips ? std::clamp(inner[band].x1, skip0, rect.right() + 1) : rect.right() + 1;
      const double v = (y + 0.5 - lowOrigin_.y()) / factor_ - 0.5;
      const int j = int(std::floor(v));
      plan[size_t(y - rect.top())] = {j, float(v - j), skip0, skip1};
    }
  }
  // A reduced row interpolated across serves the device rows on either side of it; the columns
  // that all of those skip need not be interpolated at all (most of the width under a plate).
  // The dither's choice reads the aligned group of eight columns around each blended pixel, so
  // what is left out stops short of the groups at the skipped span's ends.
  const int firstRow = plan.front().j;
  std::vector<std::pair<int, int>> unread(size_t(plan.back().j + 2 - firstRow), {INT_MIN, INT_MAX});
  for (const RowPlan& r : plan) {
    for (const int k : {r.j, r.j + 1}) {
      auto& [lo, hi] = unread[size_t(k - firstRow)];
      lo = std::max(lo, ((r.skip0 - 1) | 7) + 1);
      hi = std::min(hi, r.skip1 & ~7);
    }
  }
  auto across = [&](int k, float* out) {
    const auto [lo, hi] = unread[size_t(k - firstRow)];
    horizontalRow(k, rect.left(), rect.right() + 1, out, lo, hi);
  };
  // The reduced rows interpolated across once each, for the factor_ device rows between them,
  // rather than both again on every device row.
  int have = INT_MIN;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const RowPlan& r = plan[size_t(y - rect.top())];
    const int j = r.j, skip0 = r.skip0, skip1 = r.skip1;
    const float wy = r.wy;
    if (j != have) {
      if (have != INT_MIN && j == have + 1) std::swap(upper, lower);
      else across(j, upper.data());
      across(j + 1, lower.data());
      have = j;
    }
    // Only the parts the covering shape leaves visible are blended at all.
    for (const auto& [x0, x1] : {std::pair{rect.left(), skip0}, std::pair{skip1, rect.right() + 1}}) {
      if (x1 <= x0) continue;
      const size_t at = size_t(x0 - rect.left()), n = size_t(x1 - x0);
      for (size_t i = at; i < at + n; ++i) row[i] = upper[i] + (lower[i] - upper[i]) * wy;
    }
    uchar* line = target.scanLine(y - origin.y());
    for (const auto& [xa, xb] : {std::pair{rect.left(), skip0}, std::pair{skip1, rect.right() + 1}}) {
      if (xb <= xa) continue;
      const float* cover = row.data() + (xa - rect.left());
      if (deep) {
        for (int x = xa; x < xb; ++x) {
          const float k = std::clamp(cover[x - xa], 0.0f, 1.0f);
          if (k <= 0) continue;
          const float keep = 1.0f - colour[3] * k / 255.0f;
          // RGBA64 is red, green, blue, alpha in 16-bit words.
          quint16* px = reinterpret_cast<quint16*>(line) + 4 * (x - origin.x());
          constexpr int order[4] = {2, 1, 0, 3};
          for (int c = 0; c < 4; ++c) {
            const float v = colour[c] * 257.0f * k + float(px[order[c]]) * keep;
            px[order[c]] = quint16(std::clamp(int(v + 0.5f), 0, 65535));
          }
        }
      } else {
        // Runs of aligned groups of eight columns that take the same pattern, coarser where the
        // shadow's coverage changes fast. Read at each group on the reduced rows, which span the
        // whole extent, so that the choice does not depend on which part of a row is visible.
        const auto coarseAt = [&](int x) {
          const int g0 = std::clamp((x & ~7) - rect.left(), 0, rect.width() - 1);
          const int g1 = std::min(g0 + 7, rect.width() - 1);
          const float across = std::abs(upper[size_t(g1)] - upper[size_t(g0)]) / float(std::max(1, g1 - g0));
          const float down = std::abs(lower[size_t(g0)] - upper[size_t(g0)]) / float(factor_);
          return ditherCoarseness(std::max(across, down) * colour[3]);
        };
        for (int x = xa; x < xb;) {
          const int coarseness = coarseAt(x);
          int end = std::min(xb, (x | 7) + 1);
          while (end < xb && coarseAt(end) == coarseness) end = std::min(xb, end + 8);
          quint32* px = reinterpret_cast<quint32*>(line) + (x - origin.x());
          kernels.shade(px, cover + (x - xa), end - x, x, y, colour, coarseness);
          x = end;
        }
      }
    }
  }
}

void drawBlurredDisc(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma) {
  QPainterPath disc;
  disc.addEllipse(centre, radius, radius);
  SoftShape::make(disc, painter.deviceTransform(), sigma, paintedDeviceRect(painter)).draw(painter, color);
}

void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double sigma, QPointF offset) {
  SoftShape::make(shape.translated(offset), painter.deviceTransform(), sigma, paintedDeviceRect(painter))
      .draw(painter, color);
}

}  // namespace vantorel
