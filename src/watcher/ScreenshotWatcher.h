#pragma once
// Polls the screenshot folders once a second while running and publishes the newest new
// screenshot image.
#include <optional>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include "system/DirectoryListing.h"

namespace vantorel {

// The screenshot file rule on a bare file name: extension png, jpg, jpeg or heic, and a name
// containing one of screenshotNameKeywords() ("screenshot", "截屏", "屏幕快照", then the Linux
// tools' translated names), both compared after full Unicode lower-casing.
[[nodiscard]] bool isScreenshotFileName(const QString& name);

class ScreenshotWatcher : public QObject {
  Q_OBJECT
 public:
  // Stopped; touches no file and schedules nothing.
  explicit ScreenshotWatcher(QObject* parent = nullptr);

  bool isRunning() const { return isRunning_; }
  const std::optional<QImage>& latestImage() const { return latestImage_; }

  // Takes a fresh baseline of the screenshot folders and (re)starts the one-second poll.
  void start();
  // Stops polling; what is known and the last image are kept.
  void stop();

  // One polling tick. In the application the timer is its only caller; it is public so tests
  // can drive ticks without waiting for the clock.
  void scan();

 signals:
  // Emitted on every assignment, equal value or not.
  void isRunningChanged(bool isRunning);
  void latestImageChanged(const QImage& image);

 private:
  // What a tick sees of a file: enough to tell that it changed since an attempt to decode it.
  struct FileState {
    std::optional<FileTime> modified;
    qint64 size = -1;
    bool isRegularFile = false;
    bool operator==(const FileState&) const = default;
  };
  // Path → state of every screenshot file now in the folders.
  using FileSet = QHash<QString, FileState>;
  [[nodiscard]] static FileSet currentScreenshotFiles();

  bool isRunning_ = false;
  std::optional<QImage> latestImage_;
  QTimer timer_{this};  // active exactly while isRunning_, outside start() and stop()
  QSet<QString> knownFiles_;
  // Files whose decode failed, as they were when it was tried. Each is tried again once its size
  // or time has changed (a screenshot tool still writing it), never while it stays the same.
  QHash<QString, FileState> failedFiles_;
};

}  // namespace vantorel
