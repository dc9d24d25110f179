// Screenshots in through the open dialog, the composition out as PNG.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QCloseEvent>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QDrag>
#include <QDragEnterEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUrl>
#include <QMimeData>

#include "window/ContentView.h"
#include "system/FileRead.h"
#include "composition/ExportRendering.h"
#include "window/PreviewArea.h"
#include "codecs/ImageDecoder.h"
#include "window/MimeImage.h"

namespace vantorel {

void ContentView::importImage(const std::optional<QStringList>& result) {
  if (!result || result->isEmpty()) return;
  // Linux has no scoped file access to ask for: the dialog's file is readable or it is not.
  adopt(loadImage(result->first()));
}

std::optional<QString> ContentView::openFile(const QString& path) {
  std::optional<QImage> image = loadImage(path);
  if (!image) return whyUnopenable(path);
  adopt(std::move(image));
  history_.clear();
  applyToActions();
  return std::nullopt;
}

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
  QApplication::restoreOverrideCursor();
  if (!bytes) return;
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/png"), *bytes);
  QGuiApplication::clipboard()->setMimeData(data);
}

namespace {
// Marks the data of a drag that started in a window, so the window does not take back its own picture.
constexpr auto ownDragFormat = "application/x-vantorel-drag-source";
QByteArray dragSourceId(const QWidget* window) { return QByteArray::number(quintptr(window), 16); }

// The session's runtime folder is emptied at logout, so a dragged-out file outlives no session
// even when the process is killed before its windows close.
QDir dragFolderBase() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::temp() : QDir(runtime);
}

}  // namespace

void removeStaleDragFolders(const QString& basePath) {
  const QDir base(basePath);
  for (const QString& name : base.entryList({QStringLiteral("vantorel-drag-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDir folder(base.filePath(name));
    QLockFile owner(folder.filePath(QStringLiteral("owner.lock")));
    owner.setStaleLockTime(0);
    if (!QFileInfo::exists(owner.fileName()) || !owner.tryLock(0)) continue;
    owner.unlock();
    folder.removeRecursively();
  }
}

std::unique_ptr<QMimeData> ContentView::exportDragData() {
  if (!state_.sourceImage) return nullptr;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto bytes = renderExportPng(*state_.sourceImage, state_.settings);
  QApplication::restoreOverrideCursor();
  if (!bytes) return nullptr;
  if (!dragFolder_) {
    static const bool swept = (removeStaleDragFolders(dragFolderBase().path()), true);
    (void)swept;
    dragFolder_ = std::make_unique<QTemporaryDir>(dragFolderBase().filePath(QStringLiteral("vantorel-drag-XXXXXX")));
    if (!dragFolder_->isValid()) {
      dragFolder_.reset();
      return nullptr;
    }
    dragFolderLock_ = std::make_unique<QLockFile>(dragFolder_->filePath(QStringLiteral("owner.lock")));
    dragFolderLock_->setStaleLockTime(0);
    (void)dragFolderLock_->tryLock(0);
  }
  const QString path = dragFolder_->filePath(QStringLiteral("vantorel-export.png"));
  auto data = std::make_unique<QMimeData>();
  // A drop target may still be reading the previous drag's file; each drag writes it afresh
  // and atomically, so a reader sees either picture whole.
  if (!PNGDocument{*bytes}.write(path)) return nullptr;
  data->setData(QStringLiteral("image/png"), *bytes);
  data->setUrls({QUrl::fromLocalFile(path)});
  data->setData(QString::fromLatin1(ownDragFormat), dragSourceId(this));
  return data;
}

void ContentView::startDragOut() {
  std::unique_ptr<QMimeData> data = exportDragData();
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data.release());
  // The preview's own canvas, small, under the pointer.
  const QPixmap canvas = previewArea_->widget()->grab(previewArea_->canvasRect().toAlignedRect());
  const qreal ratio = canvas.devicePixelRatio();
  QPixmap thumbnail = canvas.scaledToWidth(int(200 * ratio), Qt::SmoothTransformation);
  thumbnail.setDevicePixelRatio(ratio);
  drag->setPixmap(thumbnail);
  drag->setHotSpot(QPoint(100, int(thumbnail.height() / ratio / 2)));
  drag->exec(Qt::CopyAction);
}

void ContentView::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) {
    dragFolderLock_.reset();
    dragFolder_.reset();
  }
}

void ContentView::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData() || !mayCarryImage(*event->mimeData())) return;
  if (event->mimeData()->data(QString::fromLatin1(ownDragFormat)) == dragSourceId(this)) return;
  event->acceptProposedAction();
  previewArea_->setDropHighlight(true);
}

void ContentView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData() && mayCarryImage(*event->mimeData())) event->acceptProposedAction();
}

void ContentView::dragLeaveEvent(QDragLeaveEvent*) { previewArea_->setDropHighlight(false); }

void ContentView::dropEvent(QDropEvent* event) {
  previewArea_->setDropHighlight(false);
  if (!event->mimeData()) return;
  if (event->mimeData()->data(QString::fromLatin1(ownDragFormat)) == dragSourceId(this)) return;
  event->acceptProposedAction();
  adopt(imageFromMimeData(*event->mimeData()));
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
