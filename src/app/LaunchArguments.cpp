/*
 * Sorts command-line arguments into files to open or a single other action, and supplies the help
 * and version texts. Parsing is one pass from left to right, ended early by the first help,
 * version or unknown option.
 */
#include "app/LaunchArguments.h"

#include <QCoreApplication>

#include "system/FileRead.h"

namespace vantorel {
LaunchArguments parseLaunchArguments(const QStringList& arguments) {
  LaunchArguments parsed;
  bool optionsEnded = false;
  for (const QString& argument : arguments) {
    // optionsEnded is tested first, so "-- -h" yields a file named "-h".
    if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith('-')) {
      parsed.files << argument;
    } else if (argument == QLatin1String("--")) {
      optionsEnded = true;
    } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
      // Files gathered so far are dropped: "a.png -h" only shows the help.
      return {LaunchArguments::Action::showHelp, {}, {}};
    } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
      return {LaunchArguments::Action::showVersion, {}, {}};
    } else {
      // Translated during parsing, so the language depends on the translators installed at that
      // moment.
      return {LaunchArguments::Action::usageError, {}, QCoreApplication::translate("LaunchArguments", "unknown option '%1'").arg(argument)};
    }
  }
  return parsed;
}

QString launchHelpText() {
  return QCoreApplication::translate("LaunchArguments", "Usage: vantorel [OPTION]... [FILE]...\n"
            "Turn screenshots into presentation pictures. Each FILE opens in a window of its own;\n"
            "without a FILE one empty window opens.\n"
            "\n"
            "  -h, --help     show this help and exit\n"
            "  -v, --version  show the version and exit\n"
            "  --             end of options: every later argument is a FILE\n");
}

QString launchVersionText() { return QStringLiteral("vantorel " VANTOREL_VERSION "\n"); }

}  // namespace vantorel
