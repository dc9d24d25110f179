#include "Shared/watcher/ScreenshotWatcher.h"

#include <QMetaObject>

#include "platform/ImageDecoder.h"
#include "platform/ScreenshotFolders.h"
#include "platform/ScreenshotNames.h"

namespace vantorel {

bool isScreenshotFileName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QString extension = name.sliced(dot + 1).toLower();
  if (extension != u"png" && extension != u"jpg" && extension != u"jpeg" && extension != u"heic")
    return false;
  return containsScreenshotKeyword(name.toLower());
}

ScreenshotWatcher::ScreenshotWatcher(QObject* parent) : QObject(parent) {
  timer_.setInterval(1000);
  timer_.setSingleShot(false);
  // The timer dies with the watcher, so no tick can reach a destroyed watcher.
  connect(&timer_, &QTimer::timeout, this, &ScreenshotWatcher::scan);
}

ScreenshotWatcher::FileSet ScreenshotWatcher::currentScreenshotFiles() {
  // The folders act as one listing. A folder that is missing or cannot be read contributes
  // nothing, so its files leave the known set and count as new once it reads again.
  FileSet files;
  for (const QString& folder : screenshotFolders()) {
    const DirectoryListing listing = listDirectory(folder, isScreenshotFileName);
    for (const DirectoryEntry& entry : listing.entries) files.insert(entry.path, entry.modified);
  }
  return files;
}

void ScreenshotWatcher::start() {
  knownFiles_.clear();
  for (const QString& path : currentScreenshotFiles().keys()) knownFiles_.insert(path);
  isRunning_ = true;
  emit isRunningChanged(isRunning_);
  // An observer that stopped the watcher from inside that notification has the last word.
  if (!isRunning_) return;
  // Restarting an active QTimer drops its pending schedule: the old timer never fires again.
  timer_.start();
}

void ScreenshotWatcher::stop() {
  timer_.stop();
  isRunning_ = false;
  emit isRunningChanged(isRunning_);
}

void ScreenshotWatcher::scan() {
  const FileSet current = currentScreenshotFiles();

  // A missing time is the earliest possible one, so it loses to every readable time; among
  // equal times whichever comes first in the hash wins, which the rule leaves open.
  const QString* newest = nullptr;
  std::optional<FileTime> newestTime;
  QSet<QString> known;
  known.reserve(current.size());
  for (auto it = current.cbegin(); it != current.cend(); ++it) {
    known.insert(it.key());
    if (knownFiles_.contains(it.key())) continue;
    if (!newest || newestTime < it.value()) {
      newest = &it.key();
      newestTime = it.value();
    }
  }
  // Replaced, never merged: a file that left the folders is forgotten, so putting it back later
  // makes it new again.
  knownFiles_ = std::move(known);
  if (!newest) return;

  // One attempt only: a file still being written, or not an image at all, is never retried.
  std::optional<QImage> image = loadImage(*newest);
  if (!image) return;

  // The assignment runs on a later turn of the event loop, never inside the tick. Qt drops the
  // call if the watcher is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, image = std::move(*image)] {
        latestImage_ = image;
        emit latestImageChanged(*latestImage_);
      },
      Qt::QueuedConnection);
}

}  // namespace vantorel
