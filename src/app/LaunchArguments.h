#pragma once
// The app's command line: `vantorel [FILE…]`, `--help`, `--version`. Every argument is ours:
// none is handed to Qt, so a screenshot named "-style" or "-platform" is never taken as one of
// Qt's own options (Qt's environment variables still apply).
#include <QString>
#include <QStringList>

namespace vantorel {

struct LaunchArguments {
  enum class Action { openWindows, showHelp, showVersion, usageError };
  Action action = Action::openWindows;
  QStringList files;  // one window each, in order; none: one Empty window
  QString error;      // for usageError
};

// arguments excludes the program name. "--" ends the options; "-" alone is a file name.
[[nodiscard]] LaunchArguments parseLaunchArguments(const QStringList& arguments);
[[nodiscard]] QString launchHelpText();
[[nodiscard]] QString launchVersionText();

}  // namespace vantorel
