#pragma once
// The window: holds its document, lays out the control panel and the preview, and carries the
// menu bar and the toolbar. Every change is a DocumentAction applied by the document's store;
// the window then shows the new state and runs the effects the change asked for. Sections: state
// and layout (ContentView.cpp), menu bar (ContentViewMenus.cpp), import and export
// (ContentViewImportExport.cpp), screenshots through the desktop portal (ContentViewCapture.cpp).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QMainWindow>

#include "model/Color.h"
#include "model/DocumentStore.h"
#include "window/ControlPanel.h"
#include "window/FileDialogs.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QLockFile;
class QTemporaryDir;
class QScreen;

namespace vantorel {

class PreviewArea;
class ScreenshotPortal;
class ScreenshotWatcher;

// Removes the drag-out folders under base whose window's process ended without closing it (killed,
// or lost with its session): their lock is no longer held. Folders of running windows stay.
void removeStaleDragFolders(const QString& base);

class ContentView : public QMainWindow {
  Q_OBJECT
 public:
  explicit ContentView(std::unique_ptr<FileDialogs> dialogs = makeSystemFileDialogs(), QWidget* parent = nullptr);
  ~ContentView() override;

  using State = DocumentState;
  const State& state() const { return document_.state(); }
  // Applies action to the document, shows the result and runs the effects it asks for.
  void dispatch(const DocumentAction& action);
  ScreenshotWatcher& screenshotWatcher() const { return *screenshotWatcher_; }
  ScreenshotPortal& screenshotPortal() const { return *screenshotPortal_; }

  // The backdrop of the preview column.
  static const Color& appCanvas();

  // Sizes and centres the window for screen's available area, before it is first shown; a
  // window opened from another (from) goes a step below and right of it where that fits.
  void placeOnScreen(QScreen* screen, const QWidget* from = nullptr);

  // The open dialog's result: the chosen files, or nothing when the dialog failed.
  void importImage(const std::optional<QStringList>& result);
  // Opens path as the screenshot the window starts with (no undo step leads back to Empty);
  // on failure the window is unchanged and the result says why.
  std::optional<QString> openFile(const QString& path);
  void exportPNG();

  // Steps back and forth through the edits of the screenshot, the settings and the preset.
  void undo();
  void redo();

  // The other routes in and out, with the same decoders and the same silent failure.
  void pasteImage();
  // Puts the exact export picture (the bytes Export would save) on the clipboard while Loaded.
  void copyExportPicture();
  // What a drag out of the preview carries while Loaded: the export PNG as image/png and as a
  // file vantorel-export.png in a folder of this window's, removed when the window closes.
  // Nothing while Empty or when rendering or writing fails.
  [[nodiscard]] std::unique_ptr<QMimeData> exportDragData();
  // Asks the desktop portal for an interactive screenshot; the file it answers with is imported
  // as the open dialog's would be. Does nothing while no portal is there.
  void takeScreenshot();

  // The widgets, for tests and accessibility checks.
  using Panel = ControlPanel::Widgets;
  const Panel& panel() const { return controlPanel_->widgets(); }
  // The menu bar's commands. Each menu is built by one function, so a new command is one line there.
  struct Actions {
    QAction* newWindow = nullptr;
    QAction* import = nullptr;
    QAction* exportPng = nullptr;
    QAction* takeScreenshot = nullptr;
    QAction* closeWindow = nullptr;
    QAction* quit = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* resetToDefaults = nullptr;
    QAction* removeScreenshot = nullptr;
    QAction* previewAsExported = nullptr;
    QAction* about = nullptr;
  };
  const Actions& actions() const { return actions_; }
  QAction* toolbarImport() const { return toolbarImport_; }
  QAction* toolbarExport() const { return toolbarExport_; }
  PreviewArea* previewArea() const { return previewArea_; }

 signals:
  void newWindowRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void adopt(std::optional<QImage> image);
  void runEffect(const DocumentEffect& effect);
  void presentOpenDialog();
  void presentSaveDialog();
  // The one place that pushes state into widgets, with their signals blocked.
  void apply();
  // Enables and checks the menu commands from the state.
  void applyToActions();

  void buildMenuBar();
  QMenu* fileMenu();
  QMenu* editMenu();
  QMenu* viewMenu();
  QMenu* helpMenu();
  QAction* command(QMenu* menu, const QString& text, const QList<QKeySequence>& shortcuts, std::function<void()> run);
  void removeScreenshot();
  void startDragOut();
  void showAbout();

  void connectScreenshotPortal();
  void setAutoImport(bool on);
  [[nodiscard]] std::optional<QByteArray> renderExportPicture() const;

  DocumentStore document_;
  std::unique_ptr<FileDialogs> dialogs_;
  ScreenshotWatcher* screenshotWatcher_;  // owned as a QObject child
  ScreenshotPortal* screenshotPortal_;    // owned as a QObject child
  QScreen* placedOn_ = nullptr;  // until the window manager's real frame is known
  QSize placedSize_;             // the size placeOnScreen gave the window
  QString lastExportFolder_;     // where this window last saved, for the next save dialog
  std::unique_ptr<QTemporaryDir> dragFolder_;  // holds the dragged-out file while the window lives
  std::unique_ptr<QLockFile> dragFolderLock_;  // held while it does, so a later run can tell it is stale

  ControlPanel* controlPanel_ = nullptr;
  Actions actions_;
  bool clipboardMayCarryImage_ = false;
  QAction* toolbarImport_ = nullptr;
  QAction* toolbarExport_ = nullptr;
  PreviewArea* previewArea_ = nullptr;
};

}  // namespace vantorel
