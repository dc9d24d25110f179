#include "Shared/VantorelApp.h"

#include <QApplication>
#include <QImageReader>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "Shared/ContentView.h"
#include "platform/WindowingSystem.h"

namespace vantorel {
namespace {

// The interface is designed for the light appearance; a dark desktop theme must not invert it.
QPalette lightPalette() {
  QPalette palette = QStyleFactory::create("Fusion")->standardPalette();
  palette.setColor(QPalette::Window, QColor(236, 237, 240));
  palette.setColor(QPalette::WindowText, QColor(28, 28, 30));
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, QColor(28, 28, 30));
  palette.setColor(QPalette::Button, QColor(246, 246, 248));
  palette.setColor(QPalette::ButtonText, QColor(28, 28, 30));
  palette.setColor(QPalette::Highlight, QColor(0, 122, 255));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  return palette;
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
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setPalette(lightPalette());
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
