#include "Shared/watcher/ScreenshotWatcher.h"

namespace vantorel {

ScreenshotWatcher::ScreenshotWatcher(QObject* parent) : QObject(parent) {}

void ScreenshotWatcher::start() {
  isRunning_ = true;
  emit isRunningChanged(isRunning_);
}

void ScreenshotWatcher::stop() {
  isRunning_ = false;
  emit isRunningChanged(isRunning_);
}

}  // namespace vantorel
