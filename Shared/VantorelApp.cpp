#include "Shared/VantorelApp.h"

#include <QApplication>
#include <QMainWindow>

namespace vantorel {

int VantorelApp::main(int argc, char** argv) {
  QApplication app(argc, argv);
  openWindow();
  return app.exec();
}

void VantorelApp::openWindow() {
  auto* window = new QMainWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
}

}  // namespace vantorel
