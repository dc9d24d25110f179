// The renderer's cache is keyed by exactly what each layer depends on: after any one change, and
// after changing back, a frame from a warm cache is byte for byte the frame a cold cache gives.
// A field left out of a key (or a stale frame buffer) leaves an old layer in the picture. (The
// reference is a cold cache rather than none: turned preview frames sample the screenshot with
// a cheaper filter than the export by design.)
#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>
#include <functional>

#include "composition/ScreenshotCanvas.h"

namespace vantorel {
namespace {

// Detail everywhere, so a stale screenshot, backdrop or material shows wherever it lies.
QImage detailed(QColor accent, bool translucentCorner = false) {
  QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient g(0, 0, 320, 200);
  g.setColorAt(0, QColor(240, 240, 245));
  g.setColorAt(1, accent);
  p.fillRect(image.rect(), g);
  for (int y = 10; y < 200; y += 9) p.fillRect(QRect(40, y, 240, 3), QColor(30, 30, 40));
  if (translucentCorner) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, 120, 80), QColor(255, 0, 0, 90));
  }
  return image;
}

struct Scene {
  CaptureSettings settings{.padding = 40, .rotation = 2};
  QImage image = detailed(QColor(40, 120, 200));
  QSizeF size{500, 310};
  double ratio = 1.5;
};

QImage render(const Scene& s, CanvasRenderCache* cache) {
  return ScreenshotCanvas(s.image, s.settings).render(s.size, s.ratio, 2, cache);
}

QImage cold(const Scene& s, CanvasRenderCache::Use use) {
  CanvasRenderCache fresh(use);
  return render(s, &fresh);
}

int differingRows(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return -1;
  int rows = 0;
  for (int y = 0; y < a.height(); ++y)
    rows += std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0;
  return rows;
}

TEST(CanvasRenderCache, EveryFieldOfEveryLayerKeyMatters) {
  struct Row {
    const char* field;
    std::function<void(Scene&)> change;
  };
  const std::vector<Row> rows = {
      {"background", [](Scene& s) { s.settings.background = background(CanvasPreset::ocean); }},
      {"bloom", [](Scene& s) { s.settings.glassHighlight = false; }},
      {"border", [](Scene& s) { s.settings.showBorder = false; }},
      {"title bar", [](Scene& s) { s.settings.showTopBar = false; }},
      {"padding", [](Scene& s) { s.settings.padding = 52; }},
      {"corners", [](Scene& s) { s.settings.cornerRadius = 4; }},
      {"shadow", [](Scene& s) { s.settings.shadowRadius = 8; }},
      {"tilt", [](Scene& s) { s.settings.rotation = -5; }},
      {"tilt to upright", [](Scene& s) { s.settings.rotation = 0; }},
      {"image, same size", [](Scene& s) { s.image = detailed(QColor(210, 90, 40)); }},
      {"image, same size, translucent", [](Scene& s) { s.image = detailed(QColor(40, 120, 200), true); }},
      // Narrower under the title bar: the card keeps its shape, the screenshot's clip does not.
      {"image, another shape", [](Scene& s) { s.image = s.image.copy(0, 0, 200, 200); }},
      {"image changed in place", [](Scene& s) { QPainter(&s.image).fillRect(QRect(100, 60, 80, 50), Qt::yellow); }},
      {"canvas size", [](Scene& s) { s.size = QSizeF(460, 285.2); }},
      {"ratio", [](Scene& s) { s.ratio = 2; }},
  };
  // The export's exact layers and the live preview's own (8-bit scale-ups, screenshot levels in
  // √2 steps) alike.
  for (const auto use : {CanvasRenderCache::Use::exact, CanvasRenderCache::Use::preview}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.field << (use == CanvasRenderCache::Use::exact ? " exact" : " preview"));
      CanvasRenderCache cache(use);
      const Scene base;
      QImage shown = render(base, &cache);  // held, as the preview holds the frame on screen
      Scene changed = base;
      row.change(changed);
      shown = render(changed, &cache);
      EXPECT_EQ(differingRows(shown, cold(changed, use)), 0) << "after the change";
      shown = render(base, &cache);
      EXPECT_EQ(differingRows(shown, cold(base, use)), 0) << "after changing back";
    }
  }
}

}  // namespace
}  // namespace vantorel
