#include "composition/CanvasLayers.h"

// Sections: row helpers · the layers, bottom up: background, shadow, frosted plate, title bar,
// screenshot (the longest: three ways of laying it down), border, canvas outline.

#include <algorithm>
#include <vector>

#include "composition/CanvasFrame.h"
#include "composition/CanvasLook.h"
#include "model/Color.h"
#include "raster/BilinearSpans.h"
#include "raster/BoxSpans.h"

namespace vantorel {
namespace {

using namespace canvaslook;

quint32* rowOf(QImage& image, int top, int y) { return reinterpret_cast<quint32*>(image.scanLine(y - top)); }

// The interior span of bands at device row y, or an empty one; k walks the bands downwards.
std::pair<int, int> spanAt(const std::vector<InteriorBand>& bands, size_t& k, int y) {
  while (k < bands.size() && bands[k].top + bands[k].rows <= y) ++k;
  if (k < bands.size() && bands[k].top <= y) return {bands[k].x0, bands[k].x1};
  return {0, 0};
}

// A band's worth of pixels for what is blended through an outline's partial coverage. Kept per
// thread: the persistent workers reuse theirs frame after frame.
QImage& bandScratch(QSize size) {
  thread_local QImage scratch;
  if (scratch.width() < size.width() || scratch.height() < size.height())
    scratch = QImage(size.expandedTo(scratch.size()), QImage::Format_ARGB32_Premultiplied);
  return scratch;
}

}  // namespace

void paintBackground(const Frame& f, QImage& band, int y0, int y1) {
  // What the opaque plate hides is never painted.
  const auto plateInner = interiorBands(QRect(0, y0, band.width(), y1 - y0), f.plateConvex);
  const UpscaleAcross& backdrop = *f.backdrop;
  const int w = band.width();
  size_t k = 0;
  for (int y = y0; y < y1; ++y) {
    const auto [p0, p1] = spanAt(plateInner, k, y);
    quint32* row = rowOf(band, y0, y);
    if (p1 > p0) {
      backdrop.row(y, 0, p0, row);
      backdrop.row(y, p1, w, row + p1);
    } else {
      backdrop.row(y, 0, w, row);
    }
  }
}

void paintShadow(const Frame& f, QImage& band, int y0, int) {
  // Straight into the band's pixels, dithered.
  f.shadow->blend(band, QPoint(0, y0), Color::black().withOpacity(shadowOpacity).toQColor(), f.plateConvex);
}

void paintFrostedPlate(const Frame& f, QImage& band, int y0, int y1) {
  // The plate shows the material in canvas space: what lies behind it does not turn with it.
  // Covered pixels take it as it is (but for what the opaque screenshot hides: no material is
  // painted inside its interior), the rim blends it by coverage over the backdrop and shadow.
  const QRect rows(0, y0, band.width(), y1 - y0);
  const QRect plateRows = f.plateDeviceBounds & rows;
  if (plateRows.isEmpty()) return;
  const ScreenshotCanvasLayout& L = f.layout;
  const auto shotInner = f.screenshotOpaque && !f.screenshot.isNull() && !L.screenshot.isEmpty()
                             ? interiorBands(rows, f.screenshotDevice)
                             : std::vector<InteriorBand>{};
  const UpscaleAcross& material = *f.frosted;
  QImage& scratch = bandScratch(QSize(band.width(), y1 - y0));
  size_t ks = 0;
  for (int y = plateRows.top(); y <= plateRows.bottom(); ++y) {
    const std::pair<int, int> shotSpan = spanAt(shotInner, ks, y);
    const int s0 = shotSpan.first, s1 = shotSpan.second;  // a lambda below takes them
    quint32* row = rowOf(band, y0, y);
    quint32* mat = rowOf(scratch, y0, y);
    f.outlines->plate.forEachRun(y, plateRows.left(), plateRows.right() + 1, [&](const ShapeCoverage::Run& run) {
      if (!run.cover && run.constant == 255) {
        const int a = std::clamp(s0, run.x0, run.x1), b = std::clamp(s1, run.x0, run.x1);
        if (s1 > s0 && b > a) {
          material.row(y, run.x0, a, row + run.x0);
          material.row(y, b, run.x1, row + b);
        } else {
          material.row(y, run.x0, run.x1, row + run.x0);
        }
        return;
      }
      material.row(y, run.x0, run.x1, mat + run.x0);
      for (int x = run.x0; x < run.x1; ++x) row[x] = coverageOver(mat[x], row[x], quint32(run.at(x)));
    });
  }
}

void paintTitleBar(const Frame& f, QImage& band, int y0, int) {
  if (!f.layout.topBar) return;
  const QPoint origin(0, y0);
  f.outlines->bar.blend(band, origin, qPremultiply(Color::black().withOpacity(titleBarShade).toQColor().rgba()));
  const Color colours[3] = {Color::systemRed(), Color::systemYellow(), Color::systemGreen()};
  for (size_t i = 0; i < 3; ++i) f.outlines->dots[i].blend(band, origin, qPremultiply(colours[i].toQColor().rgba()));
}

// The screenshot's device rows [y0, y1) through its clip's coverage. Fully covered runs are
// sampled straight into the band; the antialiased rim is sampled into scratch and blended by
// coverage.
void paintScreenshot(const Frame& f, QImage& band, int y0, int y1) {
  const ShapeCoverage& clip = f.outlines->screenshot;
  const QRect shotRows = f.screenshotDeviceBounds & QRect(0, y0, band.width(), y1 - y0);
  if (f.screenshot.isNull() || shotRows.isEmpty() || clip.isEmpty()) return;
  const int left = shotRows.left(), right = shotRows.right() + 1;
  if (f.screenshotUpright && f.screenshot.format() == QImage::Format_RGB32 && f.screenshotSampler.width() == right - left) {
    // Opaque: sampled straight into the band's rows. What the clip leaves partly or wholly
    // uncovered there (its antialiased rim, the corners of its bounds) is kept aside first, and
    // the sample is put over it by coverage afterwards.
    struct Kept {
      int y, x0, x1;
      size_t at;  // in under
      ShapeCoverage::Run run;  // constant 0 without cover: outside the clip
    };
    thread_local std::vector<Kept> kept;
    thread_local std::vector<quint32> under;
    kept.clear();
    under.clear();
    for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
      const quint32* out = rowOf(band, y0, y);
      int done = left;
      auto keep = [&](int x0, int x1, const ShapeCoverage::Run& run) {
        kept.push_back({y, x0, x1, under.size(), run});
        under.insert(under.end(), out + x0, out + x1);
      };
      clip.forEachRun(y, left, right, [&](const ShapeCoverage::Run& run) {
        if (run.x0 > done) keep(done, run.x0, ShapeCoverage::Run{done, run.x0, 0, nullptr});
        if (run.cover || run.constant != 255) keep(run.x0, run.x1, run);
        done = run.x1;
      });
      if (done < right) keep(done, right, ShapeCoverage::Run{done, right, 0, nullptr});
    }
    f.screenshotSampler.rowsInto(shotRows.top(), shotRows.height(),
                                 band.scanLine(shotRows.top() - y0) + qsizetype(left) * 4, band.bytesPerLine());
    // An RGB32 level's unused byte may hold anything; the screenshot is opaque all the same.
    for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
      quint32* out = rowOf(band, y0, y);
      for (int x = left; x < right; ++x) out[x] |= 0xff000000u;
    }
    for (const Kept& k : kept) {
      quint32* out = rowOf(band, y0, k.y);
      const quint32* was = under.data() + k.at - k.x0;
      if (!k.run.cover && k.run.constant == 0) {
        std::copy(was + k.x0, was + k.x1, out + k.x0);
        continue;
      }
      for (int x = k.x0; x < k.x1; ++x) out[x] = coverageOver(out[x], was[x], quint32(k.run.at(x)));
    }
    return;
  }
  if (f.screenshotUpright) {
    // Filtered once from the level into device pixels, then laid down through the coverage.
    const QImage sampled = f.screenshotSampler.rows(shotRows.top(), shotRows.height());
    if (sampled.isNull()) return;
    const bool opaque = sampled.format() == QImage::Format_RGB32;
    for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
      const quint32* src = reinterpret_cast<const quint32*>(sampled.constScanLine(y - shotRows.top())) - left;
      quint32* out = rowOf(band, y0, y);
      clip.forEachRun(y, left, right, [&](const ShapeCoverage::Run& run) {
        const bool full = !run.cover && run.constant == 255;
        for (int x = run.x0; x < run.x1; ++x) {
          const quint32 px = opaque ? src[x] | 0xff000000u : src[x];
          out[x] = full && opaque ? px : coverageOver(px, out[x], quint32(run.at(x)));
        }
      });
    }
    return;
  }
  // Kept per thread, as the scratch is: a frame allocates nothing here once the workers are warm.
  thread_local std::vector<InteriorBand> full, rim;
  full.clear();
  rim.clear();
  for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
    clip.forEachRun(y, left, right, [&](const ShapeCoverage::Run& run) {
      (!run.cover && run.constant == 255 ? full : rim).push_back({y, 1, run.x0, run.x1});
    });
  }
  auto draw = [&](QImage& target, QPoint origin, const std::vector<InteriorBand>& spans) {
    if (f.screenshotBilinear) drawBilinearSpans(target, origin, f.screenshot, f.screenshotToDevice, spans);
    else drawBoxFilteredSpans(target, origin, f.screenshot, f.screenshotToDevice, spans);
  };
  draw(band, QPoint(0, y0), full);
  if (rim.empty()) return;
  QImage& scratch = bandScratch(QSize(band.width(), y1 - y0));
  for (const InteriorBand& r : rim) std::fill_n(rowOf(scratch, y0, r.top) + r.x0, r.x1 - r.x0, 0u);
  draw(scratch, QPoint(0, y0), rim);
  for (int y = shotRows.top(); y <= shotRows.bottom(); ++y) {
    const quint32* src = rowOf(scratch, y0, y);
    quint32* out = rowOf(band, y0, y);
    clip.forEachRun(y, left, right, [&](const ShapeCoverage::Run& run) {
      if (!run.cover && run.constant == 255) return;
      for (int x = run.x0; x < run.x1; ++x) out[x] = coverageOver(src[x], out[x], quint32(run.at(x)));
    });
  }
}

void paintBorder(const Frame& f, QImage& band, int y0, int) {
  if (f.border && !f.border->isEmpty())
    f.border->blend(band, QPoint(0, y0), qPremultiply(Color::white().withOpacity(borderOpacity).toQColor().rgba()));
}

void paintCanvasOutline(const Frame& f, QImage& band, int y0, int) {
  // Put over the window's colour here, while the band is still in cache, rather than in another
  // pass over the whole picture.
  if (f.backdropColour) f.outlines->canvas.clipOver(band, QPoint(0, y0), *f.backdropColour);
  else f.outlines->canvas.clip(band, QPoint(0, y0));
}

}  // namespace vantorel
