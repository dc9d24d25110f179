#pragma once
// The window: owns all of its state, lays out the control panel and the preview, and carries
// the toolbar. Sections: state and layout (ContentView.cpp), control panel
// (ContentViewPanel.cpp), import and export (ContentViewImportExport.cpp).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QMainWindow>

#include "Shared/FileDialogs.h"
#include "Shared/PNGDocument.h"
#include "Shared/composition/CaptureSettings.h"
#include "platform/Binding.h"
#include "platform/Color.h"

class QAction;
class QLabel;

namespace vantorel {

class MenuPicker;
class PreviewArea;
class ScreenshotWatcher;
class StepSlider;
class StyledButton;
class ToggleSwitch;
struct NumberControl;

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
  };
  const State& state() const { return state_; }
  ScreenshotWatcher& screenshotWatcher() const { return *screenshotWatcher_; }

  // The backdrop of the preview column.
  static const Color& appCanvas();

  // The open dialog's result: the chosen files, or nothing when the dialog failed.
  void importImage(const std::optional<QStringList>& result);
  void exportPNG();

  // The other routes in and out, with the same decoders and the same silent failure.
  void pasteImage();
  // Puts the exact export picture (the bytes Export would save) on the clipboard while Loaded.
  void copyExportPicture();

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
    StyledButton* exportButton = nullptr;
    StyledButton* removeButton = nullptr;
  };
  const Panel& panel() const { return panel_; }
  QAction* toolbarImport() const { return toolbarImport_; }
  QAction* toolbarExport() const { return toolbarExport_; }
  PreviewArea* previewArea() const { return previewArea_; }

 signals:
  void newWindowRequested();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void adopt(std::optional<QImage> image);
  // The one write path: applies change, runs the preset change handler when the preset moved,
  // pushes the whole state into the widgets and presents a dialog whose flag became true.
  void update(const std::function<void(State&)>& change);
  // The one place that pushes state into widgets, with their signals blocked.
  void apply();
  void presentDialogs();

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
  bool presentingImporter_ = false;
  bool presentingExporter_ = false;

  Panel panel_;
  std::vector<std::pair<ToggleSwitch*, Binding<bool>>> toggles_;
  QAction* toolbarImport_ = nullptr;
  QAction* toolbarExport_ = nullptr;
  PreviewArea* previewArea_ = nullptr;
};

}  // namespace vantorel
