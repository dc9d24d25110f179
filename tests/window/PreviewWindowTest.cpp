// The preview as the window shows it: what its view paints after each kind of change, at the
// window's ratio and at others, against a render that starts from nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "window/ContentView.h"
#include "window/PreviewArea.h"
#include "composition/ScreenshotCanvas.h"
#include "model/SettingControls.h"
#include "widgets/MenuPicker.h"
#include "widgets/StepSlider.h"
#include "widgets/ToggleSwitch.h"
#include "tests/support/ScriptedDialogs.h"

namespace vantorel {
namespace {

// A picture with detail everywhere, so that a stale layer anywhere shows; seed makes another
// picture of the same size.
QImage detailed(QSize size, int seed) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x)
      row[x] = qRgb((x * 7 + seed * 40) & 255, (y * 5 + x * seed) & 255, ((x ^ y) * 3 + seed) & 255);
  }
  return image;
}

class PreviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    window = std::make_unique<ContentView>(std::make_unique<ScriptedDialogs>());
    window->resize(1100, 720);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_FALSE(window->openFile(write("first.png", 1)).has_value());
    QTest::qWait(20);
  }

  QString write(const QString& name, int seed) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(detailed({300, 190}, seed).save(path));
    return path;
  }
  QWidget* view() const { return window->previewArea()->widget(); }

  // What the view paints on a device of ratio pixels per point, every pixel of it: the view
  // must cover the backdrop it stands on, so anything it leaves out stays magenta.
  QImage painted(double ratio) const {
    const QSize pixels(int(std::ceil(view()->width() * ratio)), int(std::ceil(view()->height() * ratio)));
    QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::magenta);
    view()->render(&target);
    target.setDevicePixelRatio(1);
    return target;
  }

  // The same view as it must look: the backdrop, and the frame that a render without any kept
  // layers gives for the window's state, pixel for pixel at the canvas's place.
  QImage expected(double ratio) const {
    const ContentView::State& s = window->state();
    const QRectF canvas = window->previewArea()->canvasRect();
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    const ScreenshotCanvas composition(*s.sourceImage, s.settings);
    QImage frame;
    if (s.previewAsExported) {
      CanvasRenderCache cold;
      frame = renderAsExported(composition, canvas.size(), ratio, threads, &cold);
    } else {
      CanvasRenderCache cold(CanvasRenderCache::Use::preview);
      frame = composition.render(canvas.size(), ratio, threads, &cold);
    }
    QImage view(painted(ratio).size(), QImage::Format_ARGB32_Premultiplied);
    view.fill(ContentView::appCanvas().toQColor());
    QPainter painter(&view);
    const QPoint at(int(std::lround(canvas.x() * ratio)), int(std::lround(canvas.y() * ratio)));
    painter.drawImage(QRect(at, frame.size()), frame, frame.rect());
    return view;
  }

  QTemporaryDir dir;
  std::unique_ptr<ContentView> window;
};

// One row per kind of change the preview keeps layers across; each is checked at the ratio it
// names, so the ratio itself changes between rows as it does when the window moves between screens.
TEST_F(PreviewWindowTest, AfterEveryKindOfChangeTheViewShowsWhatAColdRenderGives) {
  const auto& panel = window->panel();
  auto sliderStep = [&panel](size_t row) {
    return [&panel, row] { panel.sliders[row].slider->slider()->triggerAction(QAbstractSlider::SliderPageStepAdd); };
  };
  const QString second = write("second.png", 2);
  struct Step {
    const char* name;
    std::function<void()> change;
    double ratio;
  };
  const std::vector<Step> steps = {
      {"first frame", [] {}, 1},
      {"padding", sliderStep(0), 1},
      {"corners", sliderStep(1), 1},
      {"shadow", sliderStep(2), 1},
      {"tilt", sliderStep(3), 1},
      {"preset", [&panel] { emit panel.presetPicker->activated(3); }, 1},
      {"light bloom", [&panel] { panel.lightBloom->click(); }, 1},
      {"border", [&panel] { panel.border->click(); }, 1},
      {"title bar", [&panel] { panel.titleBar->click(); }, 1},
      {"image of the same size", [this, second] { window->importImage(QStringList{second}); }, 1},
      {"ratio 2", [] {}, 2},
      {"tilt at ratio 2", sliderStep(3), 2},
      {"ratio 1.5", [] {}, 1.5},
      {"ratio 1 again", [] {}, 1},
      {"window size", [this] { window->resize(1240, 760); }, 1},
      {"preview as exported", [this] { window->actions().previewAsExported->trigger(); }, 1},
      {"padding, as exported", sliderStep(0), 1},
      {"as exported at ratio 2", [] {}, 2},
      {"back to the column's layout", [this] { window->actions().previewAsExported->trigger(); }, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    QTest::qWait(10);
    ASSERT_TRUE(window->state().sourceImage);
    const QImage shown = painted(step.ratio);
    const QImage want = expected(step.ratio);
    ASSERT_EQ(shown.size(), want.size());
    EXPECT_TRUE(shown == want) << "differs from a cold render";
  }
}

// In a window narrower than the canvas the visible part never covers the whole frame, so each
// paint copies from a kept frame; switching the layout must not let the column's frame stand in
// for the export's, nor the other way round.
TEST_F(PreviewWindowTest, InAWindowNarrowerThanTheCanvasSwitchingTheLayoutRendersAnew) {
  window->resize(800, 720);
  QTest::qWait(20);
  // The viewport's rectangle in the view's own points.
  const QRect visible = window->previewArea()->viewport()->rect().translated(-view()->pos()) & view()->rect();
  ASSERT_LT(visible.width(), window->previewArea()->canvasRect().width()) << "the canvas must run past the window";

  // What the view paints of the visible part alone, against the same part of a cold render.
  auto visiblePart = [visible](const QImage& whole) { return whole.copy(visible); };
  auto paintedVisible = [this, visible] {
    QImage target(view()->size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::magenta);
    view()->render(&target, {}, QRegion(visible));
    return target.copy(visible);
  };
  for (const char* step : {"column layout", "preview as exported", "column layout again"}) {
    SCOPED_TRACE(step);
    if (std::string_view(step) != "column layout") window->actions().previewAsExported->trigger();
    QTest::qWait(10);
    EXPECT_TRUE(paintedVisible() == visiblePart(expected(1))) << "differs from a cold render";
  }
}

TEST_F(PreviewWindowTest, ABurstOfChangesEndsOnOneFrameOfTheLatestStateAndNoStaleOneAfter) {
  // Records the window's settings at each paint of the preview's view.
  struct Paints : QObject {
    const ContentView* window = nullptr;
    std::vector<CaptureSettings> settings;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) settings.push_back(window->state().settings);
      return false;
    }
  } paints;
  paints.window = window.get();

  const auto& padding = window->panel().sliders[0];
  padding.slider->setFocus(Qt::TabFocusReason);
  QWidget* track = QApplication::focusWidget();
  ASSERT_NE(track, nullptr);
  QTest::qWait(50);  // the focus ring and the first frame are painted before the burst
  const double start = window->state().settings.padding;

  view()->installEventFilter(&paints);
  for (int i = 0; i < 5; ++i) QTest::keyClick(track, Qt::Key_Right);
  QTest::qWait(100);
  view()->removeEventFilter(&paints);

  EXPECT_EQ(window->state().settings.padding, start + 5);
  ASSERT_EQ(paints.settings.size(), 1u) << "one frame for the whole burst";
  EXPECT_TRUE(paints.settings.back() == window->state().settings);
  EXPECT_TRUE(painted(1) == expected(1));
}

}  // namespace
}  // namespace vantorel
