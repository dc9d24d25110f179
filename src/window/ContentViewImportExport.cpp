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
#include "window/PNGDocument.h"

namespace vantorel {

void ContentView::importImage(const std::optional<QStringList>& result) {
  if (!result || result->isEmpty()) return;
  // Linux has no scoped file access to ask for: the dialog's file is readable or it is not.
  adopt(loadImage(result->first()));
}

std::optional<QString> ContentView::openFile(const QString& path) {
  std::optional<QImage> image = loadImage(path);
  if (!image) return whyUnopenable(path);
  dispatch(action::OpenScreenshot{std::move(*image)});
  return std::nullopt;
}

void ContentView::adopt(std::optional<QImage> image) {
  if (!image) return;
  dispatch(action::AdoptScreenshot{std::move(*image)});
}

void ContentView::pasteImage() {
  if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) adopt(imageFromMimeData(*data));
}

namespace {
// The wait cursor for as long as the guard lives: an export render takes a noticeable moment on
// a large screenshot, and the window answers nothing meanwhile.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

// The export picture's PNG bytes, or nothing while Empty or when rendering fails.
std::optional<QByteArray> ContentView::renderExportPicture() const {
  const State& state = document_.state();
  if (!state.sourceImage) return std::nullopt;
  const WaitCursor busy;
  return renderExportPng(*state.sourceImage, state.settings);
}

void ContentView::copyExportPicture() {
  auto bytes = renderExportPicture();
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
  auto bytes = renderExportPicture();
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
  auto bytes = renderExportPicture();
  if (!bytes) return;
  dispatch(action::RequestExport{std::move(*bytes)});
}

}  // namespace vantorel
