#include "app/VantorelApp.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QImageReader>
#include <QPalette>
#include <QStyle>
#include <cstdio>

#include "window/ContentView.h"
#include "app/Translations.h"
#include "app/LaunchArguments.h"
#include "system/FilePath.h"
#include "system/StandardError.h"
#include "system/WindowingSystem.h"
#include "widgets/Palette.h"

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
  // Setting a role sets it for every state; disabled menu commands and controls must still look
  // unavailable.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    colours.setColor(QPalette::Disabled, role, QColor(28, 28, 30, 90));
  return colours;
}

// Where the app's own messages go: the real standard error, which the image libraries no longer
// share (see keepLibrariesOffStandardError).
FILE* messageStream = stderr;

// Qt's messages are kept as Qt would print them (a display that cannot be reached must still be
// told); those the image readers raise while decoding never get here.
void forwardQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  printText(messageStream, qFormatLogMessage(type, context, message) + u'\n');
}

}  // namespace

int VantorelApp::main(int argc, char** argv) {
  // Someone who asked the windowing library for its protocol trace wants it on standard error.
  if (qEnvironmentVariableIsEmpty("WAYLAND_DEBUG")) messageStream = keepLibrariesOffStandardError();
  qInstallMessageHandler(forwardQtMessage);
  QStringList arguments;
  // File names are bytes; pathFromNative keeps those that are not UTF-8 as they are.
  for (int i = 1; i < argc; ++i) arguments << pathFromNative(argv[i]);
  LaunchArguments launch = parseLaunchArguments(arguments);
  // Help and version need no display: they are answered before Qt looks for one, by a bare core
  // application that carries the user's language.
  if (launch.action != LaunchArguments::Action::openWindows) {
    int coreArgc = 1;
    char* coreArgv[] = {argv[0], nullptr};
    QCoreApplication core(coreArgc, coreArgv);
    const Translations translations;
    launch = parseLaunchArguments(arguments);  // again, for its message in that language
    switch (launch.action) {
      case LaunchArguments::Action::showHelp: printText(stdout, launchHelpText()); return 0;
      case LaunchArguments::Action::showVersion: printText(stdout, launchVersionText()); return 0;
      case LaunchArguments::Action::usageError:
        printText(messageStream, QStringLiteral("vantorel: %1\n").arg(oneLine(launch.error)) +
                            QCoreApplication::translate("LaunchArguments", "Try 'vantorel --help' for more information.\n"));
        return 2;
      case LaunchArguments::Action::openWindows: break;
    }
  }

  chooseWindowingSystem();
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  QApplication::setApplicationName("vantorel");
  QApplication::setApplicationVersion(VANTOREL_VERSION);
  QApplication::setApplicationDisplayName("Kelvessa");
  // The Wayland app id and the X11 window class: the compositor finds the menu entry, and with
  // it the icon, under this name.
  QApplication::setDesktopFileName("vantorel");
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(lightPalette(*QApplication::style()));
  const Translations translations;
  if (launch.files.isEmpty()) openWindow();
  const QWidget* previous = nullptr;
  for (const QString& file : launch.files) previous = openWindow(file, previous);
  return app.exec();
}

ContentView* VantorelApp::openWindow(const QString& file, const QWidget* from) {
  auto* window = new ContentView;
  window->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(window, &ContentView::newWindowRequested, [window] { openWindow({}, window); });
  // A file that cannot be opened still gets its window, Empty, and the reason on standard error.
  if (!file.isEmpty()) {
    if (auto why = window->openFile(file))
      printText(messageStream, QStringLiteral("vantorel: %1: %2\n").arg(messagePath(file), *why));
  }
  QScreen* screen = from ? from->screen() : QGuiApplication::screenAt(QCursor::pos());
  window->placeOnScreen(screen ? screen : QGuiApplication::primaryScreen(), from);
  window->show();
  return window;
}

}  // namespace vantorel
