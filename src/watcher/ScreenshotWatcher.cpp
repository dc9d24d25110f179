#include "watcher/ScreenshotWatcher.h"

#include <QMetaObject>

#include "system/AtomicWrite.h"
#include "codecs/ImageDecoder.h"
#include "watcher/ScreenshotFolders.h"
#include "watcher/ScreenshotNames.h"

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
    for (const DirectoryEntry& entry : listing.entries) files.insert(entry.path, {entry.modified, entry.size, entry.isRegularFile});
  }
  return files;
}

void ScreenshotWatcher::start() {
  knownFiles_.clear();
  failedFiles_.clear();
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

  // Candidates are the new files, and the failed ones that changed since their attempt. A
  // missing time is the earliest possible one, so it loses to every readable time; among equal
  // times whichever comes first in the hash wins, which the rule leaves open.
  const QString* newest = nullptr;
  std::optional<FileTime> newestTime;
  QSet<QString> known;
  known.reserve(current.size());
  for (auto it = current.cbegin(); it != current.cend(); ++it) {
    known.insert(it.key());
    const auto failed = failedFiles_.constFind(it.key());
    const bool isNew = !knownFiles_.contains(it.key());
    // Only a file can be finished later; a folder or a dangling link changing is no news.
    const bool changedSinceFailing = failed != failedFiles_.cend() && *failed != it.value() && it.value().isRegularFile;
    if (!isNew && !changedSinceFailing) continue;
    // Our own exports and copies saved into a watched folder are not screenshots to frame.
    if (isNew && isOwnWrite(it.key())) continue;
    if (!newest || newestTime < it.value().modified) {
      newest = &it.key();
      newestTime = it.value().modified;
    }
  }
  // Replaced, never merged: a file that left the folders is forgotten, so putting it back later
  // makes it new again.
  knownFiles_ = std::move(known);
  for (auto it = failedFiles_.begin(); it != failedFiles_.end();)
    it = current.contains(it.key()) ? std::next(it) : failedFiles_.erase(it);
  if (!newest) return;

  // A file still being written fails now and succeeds on a later tick, once it has grown or been
  // touched; one that is damaged for good costs this one attempt.
  std::optional<QImage> image = loadImage(*newest);
  if (!image) {
    failedFiles_.insert(*newest, current.value(*newest));
    return;
  }
  failedFiles_.remove(*newest);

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
