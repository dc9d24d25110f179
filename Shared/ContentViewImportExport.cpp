// Screenshots in through the open dialog, the composition out as PNG.
#include <QApplication>
#include <QCursor>

#include "Shared/ContentView.h"
#include "Shared/composition/ExportRendering.h"
#include "platform/ImageDecoder.h"

namespace vantorel {

void ContentView::importImage(const std::optional<QStringList>& result) {
  if (!result || result->isEmpty()) return;
  // Linux has no scoped file access to ask for: the dialog's file is readable or it is not.
  auto image = loadImage(result->first());
  if (!image) return;
  update([&image](State& s) { s.sourceImage = std::move(*image); });
}

void ContentView::exportPNG() {
  if (!state_.sourceImage) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto bytes = renderExportPng(*state_.sourceImage, state_.settings);
  QApplication::restoreOverrideCursor();
  if (!bytes) return;
  update([&bytes](State& s) {
    s.exportDocument = PNGDocument{std::move(*bytes)};
    s.showingExporter = true;
  });
}

}  // namespace vantorel
