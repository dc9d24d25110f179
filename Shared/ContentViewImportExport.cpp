// Screenshots in through the open dialog, the composition out as PNG.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QMimeData>

#include "Shared/ContentView.h"
#include "Shared/LaunchArguments.h"
#include "Shared/composition/ExportRendering.h"
#include "Shared/PreviewArea.h"
#include "platform/ImageDecoder.h"
#include "platform/MimeImage.h"

namespace vantorel {

// A cancelled dialog gives an empty list and a failed one gives no list at all; both leave the
// window as it was.
void ContentView::importImage(const std::optional<QStringList>& result) {
  if (!result || result->isEmpty()) return;
  // Linux has no scoped file access to ask for: the dialog's file is readable or it is not.
  adopt(loadImage(result->first()));
}

// Returns nothing on success, otherwise the reason the file was refused. A refused file leaves the
// current screenshot and history_ untouched.
std::optional<QString> ContentView::openFile(const QString& path) {
  std::optional<QImage> image = loadImage(path);
  if (!image) return whyUnopenable(path);
  adopt(std::move(image));
  history_.clear();
  applyToActions();
  return std::nullopt;
}

// Import, paste and drop all end here. An empty image means nothing could be decoded, and the
// screenshot already shown then stays.
void ContentView::adopt(std::optional<QImage> image) {
  if (!image) return;
  update([&image](State& s) { s.sourceImage = std::move(*image); });
}

void ContentView::pasteImage() {
  if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) adopt(imageFromMimeData(*data));
}

void ContentView::copyExportPicture() {
  if (!state_.sourceImage) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto bytes = renderExportPng(*state_.sourceImage, state_.settings);
  // Restored before the null check, so a failed render cannot leave the wait cursor stuck.
  QApplication::restoreOverrideCursor();
  if (!bytes) return;
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/png"), *bytes);
  // The clipboard takes ownership of data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

void ContentView::dragEnterEvent(QDragEnterEvent* event) {
  // An unaccepted enter event means no drop is offered here, so the highlight stays off too.
  if (!event->mimeData() || !mayCarryImage(*event->mimeData())) return;
  event->acceptProposedAction();
  previewArea_->setDropHighlight(true);
}

void ContentView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData() && mayCarryImage(*event->mimeData())) event->acceptProposedAction();
}

void ContentView::dragLeaveEvent(QDragLeaveEvent*) { previewArea_->setDropHighlight(false); }

void ContentView::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the highlight has to be cleared here as well.
  previewArea_->setDropHighlight(false);
  if (!event->mimeData()) return;
  event->acceptProposedAction();
  adopt(imageFromMimeData(*event->mimeData()));
}

void ContentView::exportPNG() {
  if (!state_.sourceImage) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto bytes = renderExportPng(*state_.sourceImage, state_.settings);
  QApplication::restoreOverrideCursor();
  if (!bytes) return;
  // Bytes and flag change in one update, so the document is ready when the flag brings up the save
  // dialog.
  update([&bytes](State& s) {
    s.exportDocument = PNGDocument{std::move(*bytes)};
    s.showingExporter = true;
  });
}

}  // namespace vantorel
