#pragma once
// The window: owns all of its state, lays out the control panel and the preview, and carries
// the menu bar and the toolbar. Sections: state and layout (ContentView.cpp), menu bar
// (ContentViewMenus.cpp), control panel (ContentViewPanel.cpp), import and export
// (ContentViewImportExport.cpp), screenshots through the desktop portal (ContentViewCapture.cpp).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QMainWindow>

#include "model/EditHistory.h"
#include "window/FileDialogs.h"
#include "window/PNGDocument.h"
#include "model/CaptureSettings.h"
#include "window/Binding.h"
#include "model/Color.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QLockFile;
class QTemporaryDir;
class QScreen;

namespace vantorel {

class MenuPicker;
class PreviewArea;
class ScreenshotPortal;
class ScreenshotWatcher;
class StepSlider;
class StyledButton;
class ToggleSwitch;
struct NumberControl;

// Removes the drag-out folders under base whose window's process ended without closing it (killed,
// or lost with its session): their lock is no longer held. Folders of running windows stay.
void removeStaleDragFolders(const QString& base);

class ContentView : public QMainWindow {
  Q_OBJECT
 public:
  explicit ContentView(std::unique_ptr<FileDialogs> dialogs = makeSystemFileDialogs(), QWidget* parent = nullptr);
  ~ContentView() override;

  // The window's state, in declaration order.
  struct State {
    std::optional<QImage> sourceImage;  // none: the window is Empty
    bool showingImporter = false;
    bool showingExporter = false;
    PNGDocument exportDocument;
    CaptureSettings settings;
    CanvasPreset selectedPreset = CanvasPreset::aurora;
    // The preview shows the export's own layout (2400 × 1488, scaled down) instead of laying
    // the composition out at the column's size.
    bool previewAsExported = false;
  };
  const State& state() const { return state_; }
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
  struct Panel {
    StyledButton* importButton = nullptr;
    MenuPicker* presetPicker = nullptr;
    ToggleSwitch* lightBloom = nullptr;
    struct SliderRow {
      const NumberControl* control = nullptr;
      QLabel* valueText = nullptr;
      StepSlider* slider = nullptr;
      Binding<double> value;
    };
    std::vector<SliderRow> sliders;  // one per row of numberControls, in its order
    ToggleSwitch* border = nullptr;
    ToggleSwitch* titleBar = nullptr;
    ToggleSwitch* autoImport = nullptr;
    StyledButton* takeScreenshot = nullptr;
    StyledButton* exportButton = nullptr;
    StyledButton* removeButton = nullptr;
  };
  const Panel& panel() const { return panel_; }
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
  EditSnapshot snapshot() const;
  void restore(const EditSnapshot& snapshot);
  // The one write path: applies change, runs the preset change handler when the preset moved,
  // pushes the whole state into the widgets and presents a dialog whose flag became true.
  void update(const std::function<void(State&)>& change);
  // The one place that pushes state into widgets, with their signals blocked.
  void apply();
  void presentDialogs();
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
  void resetToDefaults();
  void showAbout();

  void connectScreenshotPortal();
  StyledButton* screenshotButton();
  void applyToScreenshotCommand();

  QWidget* controlPanel();
  QWidget* brandHeader();
  QWidget* slider(const NumberControl& control);
  Binding<double> settingsMember(double CaptureSettings::*member);
  Binding<bool> settingsMember(bool CaptureSettings::*member);
  ToggleSwitch* toggle(const QString& title, Binding<bool> value);

  State state_;
  CanvasPreset presetAtLastUpdate_ = CanvasPreset::aurora;
  std::unique_ptr<FileDialogs> dialogs_;
  ScreenshotWatcher* screenshotWatcher_;  // owned as a QObject child
  ScreenshotPortal* screenshotPortal_;    // owned as a QObject child
  bool presentingImporter_ = false;
  bool presentingExporter_ = false;
  EditHistory history_;
  const void* editSource_ = nullptr;  // the control whose change update() is applying, if any
  bool restoring_ = false;
  QScreen* placedOn_ = nullptr;  // until the window manager's real frame is known
  QSize placedSize_;             // the size placeOnScreen gave the window
  QString lastExportFolder_;     // where this window last saved, for the next save dialog
  std::unique_ptr<QTemporaryDir> dragFolder_;  // holds the dragged-out file while the window lives
  std::unique_ptr<QLockFile> dragFolderLock_;  // held while it does, so a later run can tell it is stale

  Panel panel_;
  Actions actions_;
  bool clipboardMayCarryImage_ = false;
  std::vector<std::pair<ToggleSwitch*, Binding<bool>>> toggles_;
  QAction* toolbarImport_ = nullptr;
  QAction* toolbarExport_ = nullptr;
  PreviewArea* previewArea_ = nullptr;
};

}  // namespace vantorel
