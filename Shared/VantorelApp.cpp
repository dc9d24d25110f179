#include "Shared/VantorelApp.h"

#include <QApplication>
#include <QImageReader>
#include <QPalette>
#include <QStyle>

#include "Shared/ContentView.h"
#include "platform/WindowingSystem.h"
#include "platform/widgets/Palette.h"

namespace vantorel {
namespace {

// The interface is designed for the light appearance; a dark desktop theme must not invert it.
QPalette lightPalette(const QStyle& style) {
  QPalette colours = style.standardPalette();
  colours.setColor(QPalette::Window, QColor(236, 237, 240));
  colours.setColor(QPalette::WindowText, QColor(28, 28, 30));
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, QColor(28, 28, 30));
  colours.setColor(QPalette::Button, QColor(246, 246, 248));
  colours.setColor(QPalette::ButtonText, QColor(28, 28, 30));
  colours.setColor(QPalette::Highlight, palette::accent());
  colours.setColor(QPalette::HighlightedText, Qt::white);
  return colours;
}

}  // namespace

int VantorelApp::main(int argc, char** argv) {
  chooseWindowingSystem();
  QApplication app(argc, argv);
  QApplication::setApplicationName("vantorel");
  QApplication::setApplicationVersion(VANTOREL_VERSION);
  QApplication::setApplicationDisplayName("Kelvessa");
  // The Wayland app id and the X11 window class: the compositor finds the menu entry, and with
  // it the icon, under this name.
  QApplication::setDesktopFileName("vantorel");
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(lightPalette(*QApplication::style()));
  openWindow();
  return app.exec();
}

void VantorelApp::openWindow() {
  auto* window = new ContentView;
  window->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(window, &ContentView::newWindowRequested, [] { openWindow(); });
  window->show();
}

}  // namespace vantorel
