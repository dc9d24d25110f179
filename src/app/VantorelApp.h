#pragma once
#include <QString>

class QWidget;

namespace vantorel {
class ContentView;
}

namespace vantorel {

// The application: one kind of window, opened once at launch; Ctrl+N in any window opens a
// further, independent one. The process ends when the last window closes.
class VantorelApp {
 public:
  static int main(int argc, char** argv);
  // Opens a new window with all state at its initial values, showing file when one is given;
  // from is the window whose New Window command asked for it.
  static ContentView* openWindow(const QString& file = {}, const QWidget* from = nullptr);
};

}  // namespace vantorel
