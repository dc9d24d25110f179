// The window's menu commands and keyboard use: what each command is available for, the
// shortcuts pressed on a real window, Return on focused controls, and focus after removal.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "Shared/ContentView.h"
#include "platform/widgets/MenuPicker.h"
#include "platform/widgets/StepSlider.h"
#include "platform/widgets/StyledButton.h"
#include "platform/widgets/ToggleSwitch.h"
#include "tests/ScriptedDialogs.h"

namespace vantorel {
namespace {

// Drives a real ContentView through its menu actions, key presses and focused controls, then
// checks the resulting state, the dialog call counts and the focused widget. Each test gets a
// fresh window whose file dialogs are answered by a ScriptedDialogs object. Tests that need a
// screenshot go through load(), which imports a generated image by way of the import action. Tests
// that press keys or set focus also call showActive() first.
class WindowCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto owned = std::make_unique<ScriptedDialogs>();
    // Taken before the move below: the window then owns the dialogs, so this pointer is valid only
    // as long as the window lives.
    dialogs = owned.get();
    window = new ContentView(std::move(owned));
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  // After a test has closed the window, the QPointer is null and the delete does nothing.
  void TearDown() override { delete window.data(); }

  QString writeImage(const QString& name, QSize size = {320, 200}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a void function.
    EXPECT_TRUE(image.save(path));
    return path;
  }
  void load() {
    dialogs->openAnswer = QStringList{writeImage("shot.png")};
    window->actions().import->trigger();
    // A failure here leaves only load(); the calling test carries on.
    ASSERT_TRUE(window->state().sourceImage);
  }
  void showActive() {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }

  QTemporaryDir dir;
  ScriptedDialogs* dialogs = nullptr;
  QPointer<ContentView> window;
};

TEST_F(WindowCommandsTest, CommandsFollowTheState) {
  const auto& a = window->actions();
  // Reads the actions afresh on each call, in the order import, export, copy, remove, reset. After
  // load() only the last is false, since importing changes neither a setting nor the preset.
  auto enabled = [&] {
    return std::vector<bool>{a.import->isEnabled(),  a.exportPng->isEnabled(),       a.copy->isEnabled(),
                             a.removeScreenshot->isEnabled(), a.resetToDefaults->isEnabled()};
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, false}));
  EXPECT_FALSE(a.previewAsExported->isChecked());

  load();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, false}));

  // Any departure from the defaults, a setting or the preset, makes Reset available; Reset
  // restores both and keeps the screenshot.
  window->panel().presetPicker->activated(5);
  window->panel().border->click();
  EXPECT_TRUE(a.resetToDefaults->isEnabled());
  a.resetToDefaults->trigger();
  EXPECT_EQ(window->state().settings, CaptureSettings{});
  EXPECT_EQ(window->state().selectedPreset, CanvasPreset::aurora);
  // The picker has to follow the state back, not just the state itself.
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
  dialogs->saveAnswer.reset();
  QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(dialogs->saveCalls, 1);
  QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialogs->saveCalls, 2);
  // With no file chosen, the screenshot from load() stays for the Delete key to remove.
  dialogs->openAnswer = QStringList{};
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  // One call came from load() and one from the shortcut.
  EXPECT_EQ(dialogs->openCalls, 2);

  QSignalSpy newWindow(window.data(), &ContentView::newWindowRequested);
  QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(newWindow.count(), 1);

  QTest::keyClick(window, Qt::Key_Delete);
  EXPECT_FALSE(window->state().sourceImage);

  QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
  // Closing only posts the deletion, and no event loop runs here to carry it out, so it is
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());  // closed, and deleted on close
}

TEST_F(WindowCommandsTest, ReturnPressesTheFocusedControl) {
  showActive();
  QWidget* toolbarImport = window->findChild<QToolBar*>()->widgetForAction(window->toolbarImport());
  ASSERT_NE(toolbarImport, nullptr);
  EXPECT_TRUE(toolbarImport->focusPolicy() & Qt::TabFocus);
  toolbarImport->setFocus(Qt::TabFocusReason);
  QTest::keyClick(toolbarImport, Qt::Key_Return);
  EXPECT_EQ(dialogs->openCalls, 1);

  ToggleSwitch* border = window->panel().border;
  border->setFocus(Qt::TabFocusReason);
  QTest::keyClick(border, Qt::Key_Return);
  EXPECT_FALSE(window->state().settings.showBorder);
  // The keypad's Enter is a separate key code from Return; this second press turns the border back
  // on.
  QTest::keyClick(border, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(window->state().settings.showBorder);
}

TEST_F(WindowCommandsTest, FocusMovesToImportWhenTheFocusedRemoveButtonGoes) {
  load();
  showActive();
  window->panel().removeButton->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->panel().removeButton, Qt::Key_Space);
  EXPECT_FALSE(window->state().sourceImage);
  EXPECT_EQ(QApplication::focusWidget(), window->panel().importButton);

  // Removed from elsewhere, focus stays where the user left it.
  load();
  window->panel().border->setFocus(Qt::TabFocusReason);
  // Triggers the action directly, so the remove button never holds focus.
  window->actions().removeScreenshot->trigger();
  EXPECT_EQ(QApplication::focusWidget(), window->panel().border);
}

}  // namespace
}  // namespace vantorel
