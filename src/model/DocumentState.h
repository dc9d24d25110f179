#pragma once
// What one window shows and edits, as one plain value. The part undo steps through is the
// EditSnapshot it extends, so a member added there (marks, a crop, a style) is undoable with no
// further work; the members here are the window's passing state, which undo leaves alone.
#include <QByteArray>

#include "model/EditHistory.h"

namespace vantorel {

struct DocumentState : EditSnapshot {
  // True from a request to the dialog's answer: the dialog is up, and another request waits.
  bool showingImporter = false;
  bool showingExporter = false;
  QByteArray exportPicture;  // the PNG bytes the save dialog writes
  // The preview shows the export's own layout (2400 × 1488, scaled down) instead of laying
  // the composition out at the column's size.
  bool previewAsExported = false;

  // The screenshot by identity (see EditSnapshot), every other member by value.
  friend bool operator==(const DocumentState&, const DocumentState&) = default;
};

// Whether Reset to Defaults would change anything.
[[nodiscard]] inline bool atDefaults(const DocumentState& state) {
  return state.settings == CaptureSettings{} && state.selectedPreset == CanvasPreset::aurora;
}

}  // namespace vantorel
