#pragma once
// The window's sidebar: brand header, import, the Background, Composition, Frame and Capture
// groups, export and remove. It holds no state of its own: showState() pushes what to show, and
// every user change comes out as a signal, a document action where it is one.
#include <vector>

#include <QImage>
#include <QWidget>

#include "model/DocumentAction.h"
#include "model/DocumentState.h"
#include "window/Binding.h"

class QLabel;

namespace vantorel {

class MenuPicker;
class StepSlider;
class StyledButton;
class ToggleSwitch;
struct NumberControl;

class ControlPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ControlPanel(QWidget* parent = nullptr);

  // The widgets, for the window's focus handling, tests and accessibility checks.
  struct Widgets {
    StyledButton* importButton = nullptr;
    MenuPicker* presetPicker = nullptr;
    ToggleSwitch* lightBloom = nullptr;
    struct SliderRow {
      const NumberControl* control = nullptr;
      QLabel* valueText = nullptr;
      StepSlider* slider = nullptr;
      Binding<double> value;  // the value shown; setting it is the slider's own change
    };
    std::vector<SliderRow> sliders;  // one per row of numberControls, in its order
    ToggleSwitch* border = nullptr;
    ToggleSwitch* titleBar = nullptr;
    ToggleSwitch* autoImport = nullptr;
    StyledButton* takeScreenshot = nullptr;
    StyledButton* exportButton = nullptr;
    StyledButton* removeButton = nullptr;
  };
  const Widgets& widgets() const { return widgets_; }

  // What the Capture group shows, which is not the document's: the watcher and the portal say.
  struct Capture {
    bool autoImporting = false;
    bool screenshotsAvailable = false;
  };
  // Pushes state into every control, with their signals blocked.
  void showState(const DocumentState& state, const Capture& capture);

 signals:
  void actionRequested(const vantorel::DocumentAction& action);
  // The requests the window answers itself: export renders first, remove moves the focus, and
  // capture is the watcher's and the portal's.
  void exportRequested();
  void removeRequested();
  void autoImportToggled(bool on);
  void takeScreenshotRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* brandHeader();
  QWidget* slider(size_t row);
  ToggleSwitch* settingToggle(const QString& title, bool CaptureSettings::*member);

  Widgets widgets_;
  std::vector<std::pair<ToggleSwitch*, bool CaptureSettings::*>> settingToggles_;
  CaptureSettings shown_;
  QWidget* glyph_ = nullptr;  // the logo, whose drop shadow the panel paints beneath its children
  QImage shadow_;
};

}  // namespace vantorel
