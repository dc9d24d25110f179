// The window's menu commands and keyboard use: what each command is available for, the
// shortcuts pressed on a real window, Return on focused controls, and focus after removal.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QSysInfo>
#include <cstdlib>
#include <QUrl>
#include <QSlider>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "window/ContentView.h"
#include "window/PreviewArea.h"
#include "composition/ExportRendering.h"
#include "composition/ScreenshotCanvas.h"
#include "widgets/MenuPicker.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "widgets/ToggleSwitch.h"
#include "tests/support/ImageDifference.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowFixture.h"
#include "tests/support/TemporaryHome.h"

namespace vantorel {
namespace {

// Adds the two preparations these tests share: a picture brought in through the Import command
// with a scripted dialog answer, and a window that is really active. Tests that only trigger
// actions can do without the second.
class WindowCommandsTest : public WindowFixture {
 protected:
  // Goes through the command rather than setting state, so each call also counts as one open
  // dialog; tests that check openCalls after it must allow for that.
  void load() {
    dialogs->openAnswer = QStringList{writeImage("shot.png")};
    window->actions().import->trigger();
    ASSERT_TRUE(window->state().sourceImage);
  }
  // Key presses reach shortcuts and focus moves between widgets only in an active window, so this
  // waits for activation instead of assuming that show() has brought it about.
  void showActive() {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
};

TEST_F(WindowCommandsTest, CommandsFollowTheState) {
  const auto& a = window->actions();
  // Reads the actions afresh at each call, in the order import, export, copy, remove, reset; the
  // expected lists below follow the same order.
  auto enabled = [&] {
    return std::vector<bool>{a.import->isEnabled(),  a.exportPng->isEnabled(),       a.copy->isEnabled(),
                             a.removeScreenshot->isEnabled(), a.resetToDefaults->isEnabled()};
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, false}));
  EXPECT_FALSE(a.previewAsExported->isChecked());

  load();
  // Reset stays unavailable although a picture is loaded, because the settings and the preset are
  // still the defaults.
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, false}));

  // Any departure from the defaults, a setting or the preset, makes Reset available; Reset
  // restores both and keeps the screenshot.
  window->panel().presetPicker->activated(5);
  window->panel().border->click();
  EXPECT_TRUE(a.resetToDefaults->isEnabled());
  a.resetToDefaults->trigger();
  EXPECT_EQ(window->state().settings, CaptureSettings{});
  EXPECT_EQ(window->state().selectedPreset, CanvasPreset::aurora);
  EXPECT_EQ(window->panel().presetPicker->currentIndex(), 0);
  EXPECT_TRUE(window->state().sourceImage);
  EXPECT_FALSE(a.resetToDefaults->isEnabled());

  a.removeScreenshot->trigger();
  EXPECT_FALSE(window->state().sourceImage);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(WindowCommandsTest, ShortcutsActOnTheWindow) {
  load();
  showActive();
  // An empty answer stands for a cancelled dialog: the calls are counted and no file is written.
  // Control+E and Control+S must both lead to the save dialog.
  dialogs->saveAnswer.reset();
  QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(dialogs->saveCalls, 1);
  QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialogs->saveCalls, 2);
  dialogs->openAnswer = QStringList{};
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  // The count is 2 because load() has already opened the dialog once.
  EXPECT_EQ(dialogs->openCalls, 2);

  QSignalSpy newWindow(window.data(), &ContentView::newWindowRequested);
  QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(newWindow.count(), 1);

  QTest::keyClick(window, Qt::Key_Delete);
  EXPECT_FALSE(window->state().sourceImage);

  QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
  // Deletion on close is only posted as an event, and no event loop runs here to deliver it, so it
  // is sent by hand. The guarded pointer then reads null, which is why closing has to be the last
  // thing this test does with the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());  // closed, and deleted on close
}

TEST_F(WindowCommandsTest, ReturnPressesTheFocusedControl) {
  showActive();
  // The toolbar makes its own widget for the action, and that widget, not the action, takes focus
  // and keys.
  QWidget* toolbarImport = window->findChild<QToolBar*>()->widgetForAction(window->toolbarImport());
  ASSERT_NE(toolbarImport, nullptr);
  EXPECT_TRUE(toolbarImport->focusPolicy() & Qt::TabFocus);
  toolbarImport->setFocus(Qt::TabFocusReason);
  QTest::keyClick(toolbarImport, Qt::Key_Return);
  EXPECT_EQ(dialogs->openCalls, 1);

  ToggleSwitch* border = window->panel().border;
  border->setFocus(Qt::TabFocusReason);
  QTest::keyClick(border, Qt::Key_Return);
  // The border is on by default, so Return turns it off and Enter on the keypad turns it on again;
  // the two keys arrive as different key codes and both must work.
  EXPECT_FALSE(window->state().settings.showBorder);
  QTest::keyClick(border, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(window->state().settings.showBorder);
}

TEST_F(WindowCommandsTest, FocusMovesToImportWhenTheFocusedRemoveButtonGoes) {
  load();
  showActive();
  window->panel().removeButton->setFocus(Qt::TabFocusReason);
  // Space presses the button that has focus, so the control being used disappears under the user;
  // without a new target the keyboard user would lose their place.
  QTest::keyClick(window->panel().removeButton, Qt::Key_Space);
  EXPECT_FALSE(window->state().sourceImage);
  EXPECT_EQ(QApplication::focusWidget(), window->panel().importButton);

  // Removed from elsewhere, focus stays where the user left it.
  load();
  window->panel().border->setFocus(Qt::TabFocusReason);
  // The command runs without touching focus, and the border switch is still there afterwards, so
  // nothing has to move.
  window->actions().removeScreenshot->trigger();
  EXPECT_EQ(QApplication::focusWidget(), window->panel().border);
}


// Undo and redo, driven through the window's own controls.
class UndoTest : public WindowCommandsTest {
 protected:
  const ContentView::Panel::SliderRow& padding() const { return window->panel().sliders[0]; }
  // The plain slider inside the row's control, which is what receives the simulated mouse and key
  // events.
  QWidget* track(const ContentView::Panel::SliderRow& row) const { return row.slider->slider(); }
};

// One press, many moves and one release change the padding over and over, yet a single undo must
// return to the default and leave nothing further to undo.
TEST_F(UndoTest, ASliderDragIsOneStep) {
  showActive();
  QWidget* t = track(padding());
  const int y = t->height() / 2;
  QTest::mousePress(t, Qt::LeftButton, {}, QPoint(t->width() / 4, y));
  // Steps of 7 pixels from a quarter to three quarters of the track give many separate value
  // changes, which is what makes the merging worth checking.
  for (int x = t->width() / 4; x < t->width() * 3 / 4; x += 7) QTest::mouseMove(t, QPoint(x, y));
  QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(t->width() * 3 / 4, y));
  const double dragged = window->state().settings.padding;
  // Makes sure the drag really moved the value far, or the undo checks below would prove little.
  ASSERT_GT(dragged, 120);

  window->actions().undo->trigger();
  EXPECT_EQ(window->state().settings.padding, CaptureSettings{}.padding);
  EXPECT_EQ(padding().slider->value(), CaptureSettings{}.padding);
  EXPECT_FALSE(window->actions().undo->isEnabled());
  window->actions().redo->trigger();
  EXPECT_EQ(window->state().settings.padding, dragged);
  EXPECT_FALSE(window->actions().redo->isEnabled());
}

// Nine changes become three steps: five key presses, the border, three key presses. The border
// click ends the first run, so the later presses on the same slider start a new step instead of
// joining the old one.
TEST_F(UndoTest, KeyStepsOnOneControlAreOneStepUntilAnotherControlChanges) {
  showActive();
  QWidget* t = track(padding());
  t->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 5; ++i) QTest::keyClick(t, Qt::Key_Right);
  window->panel().border->click();
  for (int i = 0; i < 3; ++i) QTest::keyClick(t, Qt::Key_Right);
  EXPECT_EQ(window->state().settings.padding, CaptureSettings{}.padding + 8);

  window->undo();
  // Only the last three presses are taken back, from +8 to +5, and the border remains off until
  // the next undo.
  EXPECT_EQ(window->state().settings.padding, CaptureSettings{}.padding + 5);
  EXPECT_FALSE(window->state().settings.showBorder);
  window->undo();
  EXPECT_TRUE(window->state().settings.showBorder);
  window->undo();
  EXPECT_EQ(window->state().settings, CaptureSettings{});
}

// Five edits are made: two imports, a preset, a reset and a removal. Five undos must then walk
// back through them in reverse, each restoring picture, settings and preset together.
TEST_F(UndoTest, ImportReplaceRemovePresetAndResetStepBackInOrder) {
  dialogs->openAnswer = QStringList{writeImage("first.png", {200, 100})};
  window->toolbarImport()->trigger();
  dialogs->openAnswer = QStringList{writeImage("second.png", {300, 100})};
  window->toolbarImport()->trigger();
  window->panel().presetPicker->activated(5);
  // Kept so that undoing the reset can be compared with the whole set of settings the preset left
  // behind, not just its name.
  const CaptureSettings ocean = window->state().settings;
  window->actions().resetToDefaults->trigger();
  window->actions().removeScreenshot->trigger();
  // Steps that change nothing are not steps.
  dialogs->openAnswer = QStringList{};
  window->toolbarImport()->trigger();
  // The reset has already put the preset back to the first entry, so choosing that entry changes
  // nothing.
  window->panel().presetPicker->activated(0);

  // The width tells the pictures apart: 200 is the first, 300 the second and 0 none.
  auto imageWidth = [&] { return window->state().sourceImage ? window->state().sourceImage->width() : 0; };
  window->undo();
  EXPECT_EQ(imageWidth(), 300);
  // Undoing the removal brings back the picture alone; the reset came before it and still holds.
  EXPECT_EQ(window->state().selectedPreset, CanvasPreset::aurora);
  window->undo();
  EXPECT_EQ(window->state().selectedPreset, CanvasPreset::ocean);
  EXPECT_EQ(window->state().settings, ocean);
  EXPECT_EQ(window->panel().presetPicker->currentIndex(), 5);
  window->undo();
  // This undo takes back the preset and the next one the second import, so the defaults return
  // while the second picture is still in place.
  EXPECT_EQ(window->state().settings, CaptureSettings{});
  window->undo();
  EXPECT_EQ(imageWidth(), 200);
  window->undo();
  EXPECT_EQ(imageWidth(), 0);
  EXPECT_EQ(window->panel().importButton->text(), "Import Screenshot");
  EXPECT_FALSE(window->actions().undo->isEnabled());

  // A new edit after undoing drops the steps that were undone.
  window->redo();
  EXPECT_EQ(imageWidth(), 200);
  // One redo leaves four undone steps waiting; this click is a new edit and discards them all.
  window->panel().titleBar->click();
  EXPECT_FALSE(window->actions().redo->isEnabled());
}

TEST(SaveName, APngNameWhateverWasTyped) {
  const std::pair<QString, QString> cases[] = {
      {"/d/x.jpg", "/d/x.jpg.png"}, {"/d/x", "/d/x.png"},           {"/d/x.PNG", "/d/x.PNG"},
      {"/d/x.png", "/d/x.png"},     {"/d/x.", "/d/x.png"},          {"/d/a.b/x", "/d/a.b/x.png"},
      {"/d/.png", "/d/.png.png"},   {"/d/shot.png.jpg", "/d/shot.png.jpg.png"},
  };
  for (const auto& [typed, written] : cases) EXPECT_EQ(withPngExtension(typed), written) << typed.toStdString();
}

TEST_F(WindowCommandsTest, SaveDialogProposesThisWindowsLastFolderElsePictures) {
  TemporaryHome home;
  ASSERT_TRUE(QDir().mkpath(home.path("Bilder")));
  load();
  // The dialog records its proposal before the typed answer takes effect, so each check below sees
  // the folder left by the export before it, not by the one just made.
  auto exportTo = [&](const QString& typed) {
    dialogs->saveAnswer = typed;
    window->actions().exportPng->trigger();
  };
  exportTo(dir.filePath("x.jpg"));
  EXPECT_EQ(dialogs->proposedPath, home.path("Bilder/vantorel-export.png"));
  EXPECT_TRUE(QFileInfo(dir.filePath("x.jpg.png")).isFile());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.jpg")));

  QTemporaryDir other;
  exportTo(other.filePath("plain"));
  // The second export is proposed in the folder of the first, although the user then types a path
  // somewhere else.
  EXPECT_EQ(dialogs->proposedPath, dir.filePath("vantorel-export.png"));
  EXPECT_TRUE(QFileInfo(other.filePath("plain.png")).isFile());
  dialogs->saveAnswer.reset();  // cancelled: the folder stays the last one used
  window->actions().exportPng->trigger();
  EXPECT_EQ(dialogs->proposedPath, other.filePath("vantorel-export.png"));
  // Asked a second time, because only this proposal shows that the cancelled dialog before it left
  // the folder alone.
  window->actions().exportPng->trigger();
  EXPECT_EQ(dialogs->proposedPath, other.filePath("vantorel-export.png"));

  // Another window has its own session; without a Pictures folder it proposes home.
  ASSERT_TRUE(QDir(home.path("Bilder")).removeRecursively());
  auto owned = std::make_unique<ScriptedDialogs>();
  // The window takes ownership of the dialogs, so a plain pointer is kept for scripting them; it
  // is valid as long as window2 lives.
  ScriptedDialogs* second = owned.get();
  ContentView window2(std::move(owned));
  second->openAnswer = QStringList{dir.filePath("shot.png")};
  window2.actions().import->trigger();
  window2.actions().exportPng->trigger();
  EXPECT_EQ(second->proposedPath, home.path("vantorel-export.png"));
}

TEST_F(WindowCommandsTest, ADragOutCarriesTheExportAsDataAndAsAFileThatGoesWithTheWindow) {
  // Without a picture there is nothing to drag, and the result is null rather than empty data.
  EXPECT_EQ(window->exportDragData(), nullptr);
  load();
  window->panel().border->click();
  // Rendered separately from the window's state; the border was switched off first, so data made
  // from default settings would not match.
  const auto expected = renderExportPng(*window->state().sourceImage, window->state().settings);
  ASSERT_TRUE(expected);

  std::unique_ptr<QMimeData> data = window->exportDragData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data("image/png"), *expected);
  ASSERT_EQ(data->urls().size(), 1);
  const QString file = data->urls().first().toLocalFile();
  EXPECT_EQ(QFileInfo(file).fileName(), "vantorel-export.png");
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), *expected);
  written.close();

  // Dropped back on its own window it is not taken in; another window takes it.
  QDragEnterEvent enter(QPoint(400, 400), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDropEvent drop(QPointF(400, 400), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  // The drop is sent even though the enter was refused, so the window must turn it down on its own
  // account; the picture keeps its 320 × 200.
  QApplication::sendEvent(window, &drop);
  EXPECT_EQ(window->state().sourceImage->size(), QSize(320, 200));
  {
    ContentView other(std::make_unique<ScriptedDialogs>());
    QDragEnterEvent enterOther(QPoint(400, 400), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&other, &enterOther);
    EXPECT_TRUE(enterOther.isAccepted());
    QDropEvent elsewhere(QPointF(400, 400), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&other, &elsewhere);
    ASSERT_TRUE(other.state().sourceImage);
    // The size is that of the export, not of the 320 × 200 source, so the other window really took
    // in the finished picture.
    EXPECT_EQ(other.state().sourceImage->size(), QSize(2400, 1488));
  }

  // A later run sweeps folders whose process died, never those of a running window.
  QTemporaryDir base;
  ASSERT_TRUE(QDir(base.path()).mkpath("vantorel-drag-dead"));
  QFile deadLock(base.filePath("vantorel-drag-dead/owner.lock"));
  ASSERT_TRUE(deadLock.open(QIODevice::WriteOnly));
  // Describes an owner that is not running. The machine's own name is part of it because a process
  // id can be looked up only on the host it belongs to.
  deadLock.write("2147483646\nvantorel_tests\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  deadLock.close();
  removeStaleDragFolders(base.path());
  // Two steps up from the file, past its drag folder, is the directory that holds such folders.
  // Sweeping it while the window is open must leave the live folder alone.
  removeStaleDragFolders(QFileInfo(QFileInfo(file).absolutePath()).absolutePath());
  EXPECT_FALSE(QFileInfo::exists(base.filePath("vantorel-drag-dead")));
  EXPECT_TRUE(QFileInfo::exists(file));

  window->close();
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
}

TEST_F(WindowCommandsTest, ADragFromTheCardTakesThePictureOutAndADragElsewhereScrolls) {
  load();
  showActive();
  QSlider* tilt = window->panel().sliders[3].slider->slider();
  tilt->setFocus(Qt::TabFocusReason);
  QTest::keyClick(tilt, Qt::Key_End);  // tilted: the card's corners move
  ASSERT_EQ(window->state().settings.rotation, 8);
  PreviewArea* preview = window->previewArea();
  QWidget* canvas = preview->widget();
  // Detaches the window alone, so its own response to a drag does not run during the test; the spy
  // connected next still hears the signal.
  QObject::disconnect(preview, &PreviewArea::dragOutRequested, window.data(), nullptr);
  QSignalSpy dragsOut(preview, &PreviewArea::dragOutRequested);

  const QRectF rect = preview->canvasRect();
  const QPoint onCard = rect.center().toPoint();
  // Six points in from the canvas's corner lies in the padding around the card.
  const QPoint offCard = (rect.topLeft() + QPointF(6, 6)).toPoint();
  EXPECT_TRUE(preview->cardContains(onCard));
  EXPECT_FALSE(preview->cardContains(offCard));

  // Longer than the distance at which a drag begins, so when the press beside the card requests
  // none, the place is the reason and not the length.
  const int far = QApplication::startDragDistance() + 4;
  QTest::mousePress(canvas, Qt::LeftButton, {}, offCard);
  QTest::mouseMove(canvas, offCard + QPoint(far, far));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, offCard + QPoint(far, far));
  EXPECT_EQ(dragsOut.count(), 0);

  // A press on the card that barely moves is a click, not a drag.
  QTest::mousePress(canvas, Qt::LeftButton, {}, onCard);
  QTest::mouseMove(canvas, onCard + QPoint(1, 0));
  EXPECT_EQ(dragsOut.count(), 0);
  QTest::mouseMove(canvas, onCard + QPoint(far, 0));
  QTest::mouseMove(canvas, onCard + QPoint(far * 2, 0));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, onCard + QPoint(far * 2, 0));
  // Two moves went past the threshold, but one press gives one request.
  EXPECT_EQ(dragsOut.count(), 1);
}

// Compares what the preview paints with the real export scaled to the same size, first in the
// column's layout and then in the export's. The first figure shows that the measure can tell the
// two layouts apart.
TEST_F(WindowCommandsTest, PreviewAsExportedShowsTheExportScaledDown) {
  dialogs->openAnswer = QStringList{writeImage("wide.png", {1600, 900})};
  window->actions().import->trigger();
  window->resize(1320, 860);
  showActive();
  PreviewArea* preview = window->previewArea();
  const QRect canvas = preview->canvasRect().toAlignedRect();
  const QImage exported = renderExportImage(*window->state().sourceImage, window->state().settings)
                              .scaled(canvas.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // On a screen with more than one pixel per point the grab is larger than the canvas, so it is
  // scaled back before comparing.
  auto shown = [&] { return preview->widget()->grab(canvas).toImage().scaled(canvas.size()); };

  const double asLaidOut = meanDifference(shown(), exported, Compared::colour);
  window->actions().previewAsExported->trigger();
  EXPECT_TRUE(window->state().previewAsExported);
  EXPECT_TRUE(window->actions().previewAsExported->isChecked());
  const double asExported = meanDifference(shown(), exported, Compared::colour);
  EXPECT_LT(asExported, 2.0);
  EXPECT_GT(asLaidOut, 4 * asExported);

  // A drag starts on the card where it is shown, which is larger in the export's layout.
  const QSizeF imageSize = window->state().sourceImage->size();
  // The card's left edge in the export's layout, converted from the export's width to the width of
  // the preview's canvas so that it can be set against the edge below.
  const double exportedLeft = layoutScreenshotCanvas(exportCanvasSize, imageSize, window->state().settings).card.left() *
                              preview->canvasRect().width() / exportCanvasSize.width();
  const double laidOutLeft = layoutScreenshotCanvas(preview->canvasRect().size(), imageSize, window->state().settings).card.left();
  // With more than 4 points between the two edges, their midpoint is over 2 points clear of
  // either, and rounding cannot decide the result.
  ASSERT_LT(exportedLeft + 4, laidOutLeft);
  // Halfway between the two left edges and halfway down: on the card in the export's layout,
  // beside it in the column's.
  const QPointF nearEdge = preview->canvasRect().topLeft() + QPointF((exportedLeft + laidOutLeft) / 2, canvas.height() * 0.5);
  EXPECT_TRUE(preview->cardContains(nearEdge));
  window->actions().previewAsExported->trigger();
  EXPECT_FALSE(preview->cardContains(nearEdge));
}

}  // namespace
}  // namespace vantorel
