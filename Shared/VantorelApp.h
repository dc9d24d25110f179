#pragma once
#include <QString>

namespace vantorel {

// The application: one kind of window, opened once at launch; Ctrl+N in any window opens a
// further, independent one. The process ends when the last window closes.
class VantorelApp {
 public:
  static int main(int argc, char** argv);
  // Opens a new window with all state at its initial values, showing file when one is given.
  static void openWindow(const QString& file = {});
};

}  // namespace vantorel
