// A screenshot taken from inside the app, through the desktop portal: the command follows the
// portal's presence, and the file it answers with comes in as an import.
#include <QAction>
#include <QGuiApplication>

#include "window/ContentView.h"
#include "portal/ScreenshotPortal.h"
#include "widgets/StyledButton.h"

namespace vantorel {

void ContentView::connectScreenshotPortal() {
  connect(screenshotPortal_, &ScreenshotPortal::availabilityChanged, this, [this] { apply(); });
  // A cancelled or failed request says nothing and changes nothing, as every failure here.
  connect(screenshotPortal_, &ScreenshotPortal::finished, this,
          [this](ScreenshotPortal::Outcome outcome, const QString& file) {
            if (outcome == ScreenshotPortal::Outcome::taken) importImage(QStringList{file});
          });
}

StyledButton* ContentView::screenshotButton() {
  auto* button = new StyledButton(tr("Take Screenshot"), "camera.viewfinder", StyledButton::Style::bordered,
                                  StyledButton::Size::regular);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(button, &QPushButton::clicked, this, [this] { takeScreenshot(); });
  return button;
}

void ContentView::takeScreenshot() {
  if (!screenshotPortal_->isAvailable()) return;
  // Only an X11 window has an identifier the portal can use without asking the compositor.
  const QString platform = QGuiApplication::platformName();
  const quintptr window = platform == QLatin1String("xcb") ? quintptr(winId()) : 0;
  screenshotPortal_->requestScreenshot(ScreenshotPortal::parentWindowIdentifier(platform, window));
}

// Disabled, never hidden, while no portal offers screenshots: the command is there to be found.
void ContentView::applyToScreenshotCommand() {
  const bool available = screenshotPortal_->isAvailable();
  actions_.takeScreenshot->setEnabled(available);
  panel_.takeScreenshot->setEnabled(available);
}

}  // namespace vantorel
