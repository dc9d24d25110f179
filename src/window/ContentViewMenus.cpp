// The menu bar: File, Edit, View and Help, one function each, and the state they follow.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>

#include "window/ContentView.h"
#include "portal/ScreenshotPortal.h"
#include "window/MimeImage.h"
#include "widgets/StyledButton.h"

namespace vantorel {

void ContentView::buildMenuBar() {
  QMenuBar* bar = menuBar();
  bar->addMenu(fileMenu());
  bar->addMenu(editMenu());
  bar->addMenu(viewMenu());
  bar->addMenu(helpMenu());

  // Paste follows what the clipboard holds; asking is cheap (formats only, no file is read).
  auto refreshPaste = [this] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    clipboardMayCarryImage_ = data && mayCarryImage(*data);
    applyToActions();
  };
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, refreshPaste);
  refreshPaste();
}

// The keys are written out rather than taken from the platform theme's standard bindings, which
// differ between desktops (Close is Ctrl+F4 on some): these are the ones the menus show everywhere.
QAction* ContentView::command(QMenu* menu, const QString& text, const QList<QKeySequence>& shortcuts,
                              std::function<void()> run) {
  auto* action = menu->addAction(text);
  action->setShortcuts(shortcuts);
  // Every window has its own menu bar; a shortcut acts on the window it is pressed in.
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  return action;
}

QMenu* ContentView::fileMenu() {
  auto* menu = new QMenu(tr("&File"), this);
  actions_.newWindow = command(menu, tr("&New Window"), {QKeySequence(Qt::CTRL | Qt::Key_N)}, [this] { emit newWindowRequested(); });
  actions_.import = command(menu, tr("&Import…"), {QKeySequence(Qt::CTRL | Qt::Key_O)},
                            [this] { dispatch(action::RequestImport{}); });
  // Print and its Shift, Ctrl, Alt and Super forms, and Super+Shift+S, belong to the desktops'
  // own screenshot tools; Ctrl+Shift with a letter is left to applications everywhere.
  actions_.takeScreenshot = command(menu, tr("&Take Screenshot"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
                                    [this] { takeScreenshot(); });
  actions_.exportPng = command(menu, tr("&Export PNG…"), {QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::Key_S)},
                               [this] { exportPNG(); });
  menu->addSeparator();
  actions_.closeWindow = command(menu, tr("&Close Window"), {QKeySequence(Qt::CTRL | Qt::Key_W)}, [this] { close(); });
  actions_.quit = command(menu, tr("&Quit"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [] { QApplication::closeAllWindows(); });
  actions_.quit->setMenuRole(QAction::QuitRole);
  return menu;
}

QMenu* ContentView::editMenu() {
  auto* menu = new QMenu(tr("&Edit"), this);
  actions_.undo = command(menu, tr("&Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] { undo(); });
  actions_.redo = command(menu, tr("&Redo"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                          [this] { redo(); });
  menu->addSeparator();
  actions_.copy = command(menu, tr("&Copy"), {QKeySequence(Qt::CTRL | Qt::Key_C)}, [this] { copyExportPicture(); });
  actions_.paste = command(menu, tr("&Paste"), {QKeySequence(Qt::CTRL | Qt::Key_V)}, [this] { pasteImage(); });
  menu->addSeparator();
  actions_.resetToDefaults = command(menu, tr("Reset to &Defaults"), {}, [this] { dispatch(action::ResetToDefaults{}); });
  actions_.removeScreenshot = command(menu, tr("&Remove Screenshot"), {QKeySequence(Qt::Key_Delete)},
                                      [this] { removeScreenshot(); });
  return menu;
}

QMenu* ContentView::viewMenu() {
  auto* menu = new QMenu(tr("&View"), this);
  actions_.previewAsExported = command(menu, tr("Preview as &Exported"), {}, [this] {
    const bool on = actions_.previewAsExported->isChecked();
    dispatch(action::SetPreviewAsExported{on});
  });
  actions_.previewAsExported->setCheckable(true);
  return menu;
}

QMenu* ContentView::helpMenu() {
  auto* menu = new QMenu(tr("&Help"), this);
  actions_.about = command(menu, tr("&About Kelvessa"), {QKeySequence(Qt::Key_F1)}, [this] { showAbout(); });
  actions_.about->setMenuRole(QAction::AboutRole);
  return menu;
}

void ContentView::applyToActions() {
  const State& state = document_.state();
  const bool loaded = state.sourceImage.has_value();
  actions_.exportPng->setEnabled(loaded);
  actions_.copy->setEnabled(loaded);
  actions_.removeScreenshot->setEnabled(loaded);
  actions_.paste->setEnabled(clipboardMayCarryImage_);
  actions_.resetToDefaults->setEnabled(!atDefaults(state));
  actions_.undo->setEnabled(document_.history().canUndo());
  actions_.redo->setEnabled(document_.history().canRedo());
  // Disabled like the panel's button, never hidden.
  actions_.takeScreenshot->setEnabled(screenshotPortal_->isAvailable());
  const QSignalBlocker blocker(actions_.previewAsExported);
  actions_.previewAsExported->setChecked(state.previewAsExported);
}

void ContentView::removeScreenshot() {
  if (!document_.state().sourceImage) return;
  // The remove button disappears with the screenshot; the keyboard user lands on the control
  // that brings the next one in rather than nowhere.
  QWidget* focus = QApplication::focusWidget();
  const Panel& panel = controlPanel_->widgets();
  const bool focusLeaves = focus && (focus == panel.removeButton || panel.removeButton->isAncestorOf(focus));
  dispatch(action::RemoveScreenshot{});
  if (focusLeaves) panel.importButton->setFocus(Qt::OtherFocusReason);
}

void ContentView::showAbout() {
  QMessageBox::about(this, tr("About Kelvessa"),
                     tr("<h3>Kelvessa %1</h3><p>Compose, polish, export.</p>"
                        "<p>Turns a screenshot into a presentation picture.</p>")
                         .arg(QStringLiteral(VANTOREL_VERSION)));
}

// Return and Enter press the focused button or switch, as Space does; Qt's buttons outside a
// dialog leave both keys unhandled, so they arrive here.
void ContentView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (button && button->isEnabled() && button->isVisible() && isAncestorOf(button)) {
      button->click();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

}  // namespace vantorel
