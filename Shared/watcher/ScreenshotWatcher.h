#pragma once
// Polls the screenshot folders once a second while running and publishes the newest new
// screenshot image.
#include <optional>

#include <QImage>
#include <QObject>

namespace vantorel {

class ScreenshotWatcher : public QObject {
  Q_OBJECT
 public:
  explicit ScreenshotWatcher(QObject* parent = nullptr);

  bool isRunning() const { return isRunning_; }
  const std::optional<QImage>& latestImage() const { return latestImage_; }

  void start();
  void stop();

 signals:
  // Emitted on every assignment, equal value or not.
  void isRunningChanged(bool isRunning);
  void latestImageChanged(const QImage& image);

 private:
  bool isRunning_ = false;
  std::optional<QImage> latestImage_;
};

}  // namespace vantorel
