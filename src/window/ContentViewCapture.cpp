// A screenshot taken from inside the app, through the desktop portal: the command follows the
// portal's presence, and the file it answers with comes in as an import.
#include <QAction>
#include <QGuiApplication>

#include "window/ContentView.h"
#include "portal/ScreenshotPortal.h"
#include "watcher/ScreenshotWatcher.h"

namespace vantorel {

void ContentView::connectScreenshotPortal() {
  connect(screenshotPortal_, &ScreenshotPortal::availabilityChanged, this, [this] { apply(); });
  // A cancelled or failed request says nothing and changes nothing, as every failure here.
  connect(screenshotPortal_, &ScreenshotPortal::finished, this,
          [this](ScreenshotPortal::Outcome outcome, const QString& file) {
            if (outcome == ScreenshotPortal::Outcome::taken) importImage(QStringList{file});
          });
}

void ContentView::takeScreenshot() {
  if (!screenshotPortal_->isAvailable()) return;
  // Only an X11 window has an identifier the portal can use without asking the compositor.
  const QString platform = QGuiApplication::platformName();
  const quintptr window = platform == QLatin1String("xcb") ? quintptr(winId()) : 0;
  screenshotPortal_->requestScreenshot(ScreenshotPortal::parentWindowIdentifier(platform, window));
}

void ContentView::setAutoImport(bool on) {
  if (on) screenshotWatcher_->start();
  else screenshotWatcher_->stop();
  // The switch shows whether the watcher runs, which it may refuse to.
  apply();
}

}  // namespace vantorel
