/*
 * Drives a ContentView through its toolbar actions, its panel's widgets and scripted file dialogs,
 * then reads the outcome from the window's state, its widgets and the files written. A test sets
 * the dialog's answer first and triggers the action afterwards, because the result is read as soon
 * as the trigger returns. The watcher test builds its own window in a temporary home and calls the
 * scans by hand. The last two tests look at painting: what a slider step repaints, and whether the
 * logo's pixels depend on where they are drawn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "window/ContentView.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowFixture.h"
#include "window/PreviewArea.h"
#include "model/SettingControls.h"
#include "watcher/ScreenshotWatcher.h"
#include "widgets/MenuPicker.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "widgets/ToggleSwitch.h"
#include "tests/support/TemporaryHome.h"

namespace vantorel {
namespace {

class ContentViewTest : public WindowFixture {
 protected:
  // The call inside is qualified because this method hides the free function of the same name.
  // EXPECT is used since ASSERT needs a function that returns void.
  QString writeBytes(const QString& name, const QByteArray& bytes) {
    EXPECT_TRUE(vantorel::writeBytes(dir.filePath(name), bytes)) << name.toStdString();
    return dir.filePath(name);
  }
  // The answer goes in before the trigger, which opens the dialog and finishes the import before
  // it returns. An empty list stands for a cancelled dialog, no list for a failed one.
  void importThroughDialog(const std::optional<QStringList>& answer) {
    dialogs->openAnswer = answer;
    window->toolbarImport()->trigger();
  }
  // Panel and toolbar must agree. isHidden() looks at the button's own state, so the check also
  // holds while the window has not been shown, when isVisible() would be false for its children.
  bool looksLoaded() const {
    const auto& panel = window->panel();
    return panel.importButton->text() == "Replace Screenshot" && panel.exportButton->isEnabled() &&
           !panel.removeButton->isHidden() && window->toolbarExport()->isEnabled();
  }
  // Not the negation of looksLoaded(): a window updated only in part satisfies neither of the two.
  bool looksEmpty() const {
    const auto& panel = window->panel();
    return panel.importButton->text() == "Import Screenshot" && !panel.exportButton->isEnabled() &&
           panel.removeButton->isHidden() && !window->toolbarExport()->isEnabled();
  }
};

TEST_F(ContentViewTest, NewWindowStartsEmptyWithDefaults) {
  EXPECT_EQ(window->windowTitle(), "Kelvessa");
  const auto& state = window->state();
  EXPECT_FALSE(state.sourceImage);
  EXPECT_FALSE(state.showingImporter);
  EXPECT_FALSE(state.showingExporter);
  EXPECT_TRUE(state.exportPicture.isEmpty());
  EXPECT_EQ(state.settings, CaptureSettings{});
  EXPECT_EQ(state.selectedPreset, CanvasPreset::aurora);
  EXPECT_FALSE(window->screenshotWatcher().isRunning());
  EXPECT_TRUE(looksEmpty());

  const auto& panel = window->panel();
  EXPECT_EQ(panel.presetPicker->currentIndex(), 0);
  ASSERT_EQ(panel.sliders.size(), 4u);
  const char* shown[] = {"96", "22", "34", "0.0"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(panel.sliders[i].valueText->text(), shown[i]);
  EXPECT_TRUE(panel.lightBloom->isChecked());
  EXPECT_TRUE(panel.border->isChecked());
  EXPECT_TRUE(panel.titleBar->isChecked());
  EXPECT_FALSE(panel.autoImport->isChecked());
}

TEST_F(ContentViewTest, WindowsShareNoState) {
  // Built before the first window changes, so anything the two shared would show up here as a
  // departure from the defaults.
  ContentView other(std::make_unique<ScriptedDialogs>());
  importThroughDialog(QStringList{writeImage("a.png")});
  window->panel().presetPicker->activated(5);
  window->panel().border->click();
  EXPECT_TRUE(window->state().sourceImage);
  EXPECT_FALSE(other.state().sourceImage);
  EXPECT_EQ(other.state().settings, CaptureSettings{});
  EXPECT_EQ(other.state().selectedPreset, CanvasPreset::aurora);
  EXPECT_NE(&other.screenshotWatcher(), &window->screenshotWatcher());
}

TEST_F(ContentViewTest, ImportLoadsAndRemoveEmptiesWithoutTouchingSettings) {
  // Moves the settings and the preset off their defaults first; otherwise an import that reset
  // them would go unnoticed.
  window->panel().border->click();
  window->panel().presetPicker->activated(3);
  const auto settings = window->state().settings;

  importThroughDialog(QStringList{writeImage("first.png", {320, 200})});
  EXPECT_EQ(dialogs->openCalls, 1);
  EXPECT_FALSE(window->state().showingImporter);
  ASSERT_TRUE(window->state().sourceImage);
  EXPECT_EQ(window->state().sourceImage->size(), QSize(320, 200));
  EXPECT_TRUE(looksLoaded());

  // A second import replaces the first through the panel's own button.
  dialogs->openAnswer = QStringList{writeImage("second.png", {200, 400})};
  window->panel().importButton->click();
  EXPECT_EQ(window->state().sourceImage->size(), QSize(200, 400));
  EXPECT_EQ(window->state().settings, settings);
  EXPECT_EQ(window->state().selectedPreset, CanvasPreset::graphite);

  window->panel().removeButton->click();
  EXPECT_FALSE(window->state().sourceImage);
  EXPECT_TRUE(looksEmpty());
  EXPECT_EQ(window->state().settings, settings);
  EXPECT_EQ(window->state().selectedPreset, CanvasPreset::graphite);
}

TEST_F(ContentViewTest, FailedImportsLeaveTheWindowAsItWas) {
  importThroughDialog(QStringList{writeImage("loaded.png", {300, 100})});
  // The key identifies the image's contents in memory. Loading even the same file again would give
  // another key, so an equal key means the picture was left alone.
  const qint64 loadedKey = window->state().sourceImage->cacheKey();
  QDir(dir.path()).mkdir("folder.png");

  const std::optional<QStringList> answers[] = {
      std::nullopt,                                                     // the dialog failed
      QStringList{},                                                    // cancelled
      QStringList{dir.filePath("missing.png")},                         // gone
      QStringList{dir.filePath("folder.png")},                          // a folder
      QStringList{writeBytes("fake.png", "this is not an image")},      // not an image
      QStringList{writeBytes("empty.jpg", {})},                         // empty
  };
  for (const auto& answer : answers) {
    importThroughDialog(answer);
    ASSERT_TRUE(window->state().sourceImage);
    EXPECT_EQ(window->state().sourceImage->cacheKey(), loadedKey);
    EXPECT_FALSE(window->state().showingImporter);
    EXPECT_TRUE(looksLoaded());
  }
  // One import that loads plus the six answers above: a failure does not keep the dialog from
  // opening again.
  EXPECT_EQ(dialogs->openCalls, 7);
}

TEST_F(ContentViewTest, WelcomeCanvasButtonPresentsTheOpenDialog) {
  auto* button = window->previewArea()->welcomeImportButton();
  EXPECT_FALSE(button->isHidden());
  button->click();
  EXPECT_EQ(dialogs->openCalls, 1);
  importThroughDialog(QStringList{writeImage("a.png")});
  EXPECT_TRUE(button->isHidden());
}

TEST_F(ContentViewTest, ExportWritesTheCompositionWhereTheUserChose) {
  // The direct call goes around the toolbar action, which is disabled while empty, so exportPNG()
  // has to check for an image itself.
  window->toolbarExport()->trigger();
  window->exportPNG();
  EXPECT_EQ(dialogs->saveCalls, 0);  // nothing to export while Empty

  importThroughDialog(QStringList{writeImage("shot.png", {1600, 1000})});
  const QString destination = dir.filePath("out.png");
  dialogs->saveAnswer = destination;
  window->toolbarExport()->trigger();
  EXPECT_EQ(dialogs->saveCalls, 1);
  EXPECT_EQ(QFileInfo(dialogs->proposedPath).fileName(), "vantorel-export.png");
  EXPECT_FALSE(window->state().showingExporter);
  QFile file(destination);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), window->state().exportPicture);
  // A 1600 by 1000 source gives a 2400 by 1488 picture. DragDropClipboardTest expects the same
  // size from a 400 by 250 source, which has the same 8:5 shape.
  EXPECT_EQ(QImageReader(destination).size(), QSize(2400, 1488));

  // Cancelled, then again at once from the panel: each press renders anew.
  const QByteArray first = window->state().exportPicture;
  dialogs->saveAnswer.reset();
  window->panel().exportButton->click();
  EXPECT_EQ(dialogs->saveCalls, 2);
  // Changing a setting between the exports makes the two pictures differ, so the comparison below
  // would catch an export that reused the first one.
  window->panel().border->click();
  dialogs->saveAnswer = dir.filePath("second.png");
  window->panel().exportButton->click();
  EXPECT_EQ(dialogs->saveCalls, 3);
  EXPECT_NE(window->state().exportPicture, first);
  EXPECT_TRUE(QFile::exists(dir.filePath("second.png")));
}

TEST_F(ContentViewTest, FailedWriteLeavesNoFileAndNoChange) {
  importThroughDialog(QStringList{writeImage("shot.png")});
  const auto before = window->state().settings;
  // The folder does not exist, so the write fails after the destination has been chosen. The count
  // of one below shows that the dialog was reached.
  dialogs->saveAnswer = dir.filePath("no-such-folder/out.png");
  window->exportPNG();
  EXPECT_EQ(dialogs->saveCalls, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("no-such-folder/out.png")));
  EXPECT_FALSE(window->state().showingExporter);
  EXPECT_EQ(window->state().settings, before);
  EXPECT_TRUE(looksLoaded());
}

TEST_F(ContentViewTest, PresetPickerReplacesOnlyTheBackground) {
  // Switches off a field outside the background. If choosing a preset replaced the whole settings,
  // the title bar would come back on and the comparison would fail.
  window->panel().titleBar->click();
  CaptureSettings expected = window->state().settings;
  window->panel().presetPicker->activated(5);
  expected.background = background(CanvasPreset::ocean);
  EXPECT_EQ(window->state().selectedPreset, CanvasPreset::ocean);
  EXPECT_EQ(window->state().settings, expected);
  window->panel().presetPicker->activated(5);
  EXPECT_EQ(window->state().settings, expected);
  // Sliders and switches never move the picker.
  window->panel().border->click();
  EXPECT_EQ(window->panel().presetPicker->currentIndex(), 5);
}

TEST_F(ContentViewTest, SliderRowsFollowTheTableAndWriteTheirBoundsExactly) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
  ASSERT_EQ(window->panel().sliders.size(), numberControls.size());
  for (size_t i = 0; i < numberControls.size(); ++i) {
    const NumberControl& control = numberControls[i];
    const auto& row = window->panel().sliders[i];
    EXPECT_EQ(row.slider->accessibleName(), control.title);
    row.slider->setFocus(Qt::TabFocusReason);
    // StepSlider wraps a QSlider, so the focus may land on an inner widget. The keys go to
    // whichever widget really has it.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // End and Home jump to the ends of the range. The values are compared exactly, so a bound
    // reached through step arithmetic must not be off by a rounding error.
    QTest::keyClick(target, Qt::Key_End);
    EXPECT_EQ(window->state().settings.*control.member, control.upper);
    QTest::keyClick(target, Qt::Key_Home);
    EXPECT_EQ(window->state().settings.*control.member, control.lower);
  }
  // Whole numbers for whole steps, one digit for the half-degree tilt, also at whole values.
  const QStringList lowest = {"24", "0", "0", "-8.0"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(window->panel().sliders[i].valueText->text(), lowest[qsizetype(i)]);
}

TEST_F(ContentViewTest, AutoImportSwitchShowsTheWatchersRealState) {
  auto& watcher = window->screenshotWatcher();
  QSignalSpy running(&watcher, &ScreenshotWatcher::isRunningChanged);
  window->panel().autoImport->click();
  EXPECT_EQ(running.count(), 1);
  EXPECT_TRUE(watcher.isRunning());
  EXPECT_TRUE(window->panel().autoImport->isChecked());
  window->panel().autoImport->click();
  EXPECT_EQ(running.count(), 2);
  EXPECT_FALSE(watcher.isRunning());
  EXPECT_FALSE(window->panel().autoImport->isChecked());

  // Started from elsewhere, the switch follows.
  watcher.start();
  EXPECT_TRUE(window->panel().autoImport->isChecked());
  watcher.stop();
}

TEST(ContentViewWatcher, PublishedScreenshotsReplaceTheLoadedOneAndKeepSettings) {
  // Declared first, so the temporary home is in place before the window and its watcher exist, and
  // outlives them.
  TemporaryHome home;
  auto owned = std::make_unique<ScriptedDialogs>();
  QTemporaryDir dir;
  QImage first(200, 100, QImage::Format_ARGB32);
  first.fill(Qt::red);
  ASSERT_TRUE(first.save(dir.filePath("first.png")));
  // The answer must be set before the dialogs move into the window; afterwards owned is null.
  owned->openAnswer = QStringList{dir.filePath("first.png")};
  ContentView window(std::move(owned));
  window.toolbarImport()->trigger();
  window.panel().titleBar->click();
  const auto settings = window.state().settings;

  window.panel().autoImport->click();
  auto& watcher = window.screenshotWatcher();
  // Stops just the timer. The watcher still counts as running, but no scan can come between saving
  // a file and the checks.
  watcher.findChild<QTimer*>()->stop();  // the test ticks by hand
  QImage shot(300, 150, QImage::Format_ARGB32);
  shot.fill(Qt::blue);
  ASSERT_TRUE(shot.save(home.desktop() + "/Screenshot 2026-12-18 at 10.00.00.png"));
  watcher.scan();
  EXPECT_EQ(window.state().sourceImage->size(), QSize(200, 100));  // not inside the tick
  // scan() leaves the window unchanged; the import comes with the events handled here, so both
  // calls are needed for a full tick.
  QCoreApplication::processEvents();
  ASSERT_TRUE(window.state().sourceImage);
  EXPECT_EQ(window.state().sourceImage->size(), QSize(300, 150));
  EXPECT_EQ(window.state().settings, settings);
  EXPECT_EQ(window.panel().importButton->text(), "Replace Screenshot");

  // Removing while auto-import runs keeps the watcher running; the next screenshot loads again.
  window.panel().removeButton->click();
  EXPECT_TRUE(watcher.isRunning());
  EXPECT_FALSE(window.state().sourceImage);
  ASSERT_TRUE(shot.scaled(120, 60).save(home.desktop() + "/Screenshot 2026-12-18 at 10.00.05.png"));
  watcher.scan();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window.state().sourceImage);
  EXPECT_EQ(window.state().sourceImage->size(), QSize(120, 60));
  watcher.stop();
  EXPECT_TRUE(window.state().sourceImage);  // stopping never clears a loaded screenshot
}

// Collects, in window coordinates, every region painted in one window.
class PaintedRegions : public QObject {
 public:
  // A filter on the application sees the events of every widget before they are delivered.
  // Recording lasts as long as the object lives, so its scope marks out what is measured.
  explicit PaintedRegions(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintedRegions() override { qApp->removeEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(object);
    // The cast yields null for objects that are not widgets. The region comes in the widget's own
    // coordinates, so it is shifted to the widget's place in the window before it is added.
    if (event->type() == QEvent::Paint && widget && widget->window() == window_)
      painted += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(window_, QPoint(0, 0)));
    // False passes the event on; true would keep the widget from painting.
    return false;
  }

 private:
  QWidget* window_;
};

TEST_F(ContentViewTest, ASliderStepRepaintsThePreviewAndItsOwnRowOnly) {
  window->resize(1400, 900);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
  importThroughDialog(QStringList{writeImage("a.png")});
  ASSERT_TRUE(window->state().sourceImage);
  const QRect preview(window->previewArea()->mapTo(window.data(), QPoint(0, 0)), window->previewArea()->size());
  for (const auto& row : window->panel().sliders) {
    SCOPED_TRACE(row.control->title);
    row.slider->setFocus(Qt::TabFocusReason);
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::qWait(30);  // the focus ring settles first
    QWidget* rowWidget = row.valueText->parentWidget();
    const QRect rowRect(rowWidget->mapTo(window.data(), QPoint(0, 0)), rowWidget->size());
    // Created after the wait, so the repaints caused by moving the focus are not counted.
    PaintedRegions regions(window.data());
    // Home changes the value in each row, since the defaults 96, 22, 34 and 0 lie above the lower
    // bounds 24, 0, 0 and -8. A key that left the value alone would test nothing.
    QTest::keyClick(target, Qt::Key_Home);
    // Updates are painted from the event loop, so it has to run before the regions are read.
    QTest::qWait(30);
    EXPECT_FALSE(regions.painted.intersected(preview).isEmpty());
    EXPECT_FALSE(regions.painted.intersected(rowRect).isEmpty());
    EXPECT_TRUE(regions.painted.subtracted(QRegion(preview) + rowRect).isEmpty())
        << "painted outside: " << regions.painted.subtracted(QRegion(preview) + rowRect).boundingRect().x() << ","
        << regions.painted.subtracted(QRegion(preview) + rowRect).boundingRect().y();
  }
}

// A widget's painter draws into its window's backing store, at the place the widget lies in the
// window: below the menu and toolbar, or above the top when the sidebar is scrolled, where a
// repaint after a scroll covers only a strip. The logo and its shadow must come out the same
// wherever the painter puts the panel and however much of it is repainted.
TEST_F(ContentViewTest, LogoAndItsShadowDoNotDependOnWhereThePanelIsPainted) {
  window->resize(1200, 800);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
  QWidget* glyph = window->findChild<QWidget*>("brandGlyph");
  ASSERT_NE(glyph, nullptr);
  QWidget* content = glyph->parentWidget()->parentWidget();
  ASSERT_NE(content, nullptr);
  const QRect logo(glyph->mapTo(content, QPoint(0, 0)), glyph->size());
  // Renders the region with its top left corner at offset. The image is 200 pixels taller than the
  // panel, so a panel placed 120 lower still fits.
  auto painted = [&](QPoint offset, const QRegion& region) {
    QImage image(content->size() + QSize(0, 200), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    content->render(&image, offset, region);
    return image;
  };
  const QImage reference = painted({0, 0}, QRegion(content->rect()));
  // Under the logo, in the gap and behind the title (the shadow falls 10 points down), and
  // inside the logo under its card, which casts a shadow of its own.
  const int x = logo.center().x();
  const std::vector<QPoint> probes = {{x, logo.bottom() + 3}, {x, logo.bottom() + 9}, {x, logo.bottom() + 17},
                                      {x, logo.center().y() + 20}};
  const QRgb away = reference.pixel(content->width() - 4, logo.bottom() + 3);  // beyond the shadow
  // Without this check, a shadow missing from the reference and the renderings alike would pass
  // the comparisons below. Both pixels come from the same height, so the shadow is what tells them
  // apart.
  EXPECT_LT(qGray(reference.pixel(probes[0])), qGray(away) - 3) << "no shadow under the logo";

  // Reaches from 30 pixels above the logo's lower edge to 29 below, so the probes 3, 9 and 17
  // below it are inside.
  const QRect strip(0, logo.bottom() - 30, content->width(), 60);
  struct Case {
    const char* name;
    QPoint offset;  // where the strip's top left lands
    QRegion region;
  } cases[] = {{"whole panel placed lower", {0, 120}, QRegion(content->rect())},
               {"strip across the logo's lower edge", {0, 0}, QRegion(strip)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = painted(c.offset, c.region);
    // Takes a point of the panel to its place in the image. For the whole panel that is 120 down;
    // for the strip it is bottom - 30 up, so the probe 3 below the logo's lower edge lands at y =
    // 33.
    const QPoint shift = c.offset - c.region.boundingRect().topLeft();
    for (QPoint p : probes) {
      const QRgb want = reference.pixel(p), got = image.pixel(p + shift);
      // One level of difference is left for rounding in the blending. Red is compared as well,
      // because a change of tint can leave the gray value as it was.
      EXPECT_NEAR(qGray(got), qGray(want), 1) << p.x() << "," << p.y();
      EXPECT_NEAR(qRed(got), qRed(want), 1) << p.x() << "," << p.y();
    }
  }
}

}  // namespace
}  // namespace vantorel
