#pragma once
// Every change to a DocumentState, as a value, and the effects a change asks the window to run
// once the new state is in place (never inside the change: a dialog is modal).
#include <cstddef>
#include <variant>

#include <QByteArray>
#include <QImage>

#include "model/CaptureSettings.h"

namespace vantorel {
namespace action {

// A number setting by its row of numberControls. A row's changes join one undo step while its
// slider is held down, or while key steps on it follow each other within EditHistory::burstGap.
struct SetNumber {
  size_t row;
  double value;
};
struct SetToggle {
  bool CaptureSettings::*member;
  bool on;
};
// A preset different from the selected one also brings its background; other settings stay.
struct ChoosePreset {
  CanvasPreset preset;
};
// A new screenshot in place of the current one, or of none; one undo step.
struct AdoptScreenshot {
  QImage image;
};
// The screenshot the window starts with: no undo step leads back to Empty.
struct OpenScreenshot {
  QImage image;
};
struct RemoveScreenshot {};
// Settings and preset back to their defaults in one step; the screenshot stays.
struct ResetToDefaults {};
struct Undo {};
struct Redo {};
// A pointer press on a row's slider, and its release.
struct BeginSliderGesture {
  size_t row;
};
struct EndSliderGesture {};
struct RequestImport {};
struct DismissImporter {};
// picture: the export's PNG bytes, rendered by the window (rendering is no state change).
// Ignored while Empty.
struct RequestExport {
  QByteArray picture;
};
struct DismissExporter {};
struct SetPreviewAsExported {
  bool on;
};

}  // namespace action

using DocumentAction =
    std::variant<action::SetNumber, action::SetToggle, action::ChoosePreset, action::AdoptScreenshot,
                 action::OpenScreenshot, action::RemoveScreenshot, action::ResetToDefaults, action::Undo,
                 action::Redo, action::BeginSliderGesture, action::EndSliderGesture, action::RequestImport,
                 action::DismissImporter, action::RequestExport, action::DismissExporter,
                 action::SetPreviewAsExported>;

namespace effect {

// The window answers with DismissImporter, then adopts what was chosen.
struct PresentOpenDialog {
  friend bool operator==(const PresentOpenDialog&, const PresentOpenDialog&) = default;
};
// The window answers with DismissExporter, then writes the state's exportPicture where chosen.
struct PresentSaveDialog {
  friend bool operator==(const PresentSaveDialog&, const PresentSaveDialog&) = default;
};

}  // namespace effect

using DocumentEffect = std::variant<effect::PresentOpenDialog, effect::PresentSaveDialog>;

}  // namespace vantorel
