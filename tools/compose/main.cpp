// vantorel-compose: the app's export from the command line, one PNG per screenshot.
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <csignal>
#include <cstdio>

#include "platform/DirectoryListing.h"
#include "platform/FilePath.h"
#include "platform/StandardError.h"
#include "tools/compose/ComposeOptions.h"
#include "tools/compose/ComposeRunner.h"
#include "tools/compose/ComposeWatch.h"

namespace {

void printTo(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

// Qt's own warnings (runtime folders, colour profiles in odd inputs) are noise to a user of a
// command-line tool, whose every message here is ours; only Qt's serious errors get through.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    printTo(vantorel::composeMessageStream(), QStringLiteral("vantorel-compose: %1\n").arg(vantorel::oneLine(message)));
}

int usageError(const QString& message) {
  printTo(vantorel::composeMessageStream(),
          QStringLiteral("vantorel-compose: %1\nTry 'vantorel-compose --help' for more information.\n")
              .arg(vantorel::oneLine(message)));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The raw arguments are ours alone: QGuiApplication would take "-platform" and friends out of
  // argv, and those could be file names here.
  QStringList arguments;
  // File names are bytes; pathFromNative keeps those that are not UTF-8 as they are.
  for (int i = 1; i < argc; ++i) arguments << vantorel::pathFromNative(argv[i]);

  if (FILE* messages = vantorel::keepLibrariesOffStandardError(); messages != stderr)
    vantorel::setComposeMessageStream(messages);

  qInstallMessageHandler(quietQtMessages);

  const vantorel::ParsedCommandLine parsed = vantorel::parseComposeArguments(arguments);
  if (const auto* error = std::get_if<vantorel::UsageError>(&parsed)) return usageError(error->message);
  if (const auto* request = std::get_if<vantorel::ComposeRequest>(&parsed)) {
    if (*request == vantorel::ComposeRequest::help) printTo(stdout, vantorel::composeHelpText());
    else if (*request == vantorel::ComposeRequest::listPresets) printTo(stdout, vantorel::composePresetListText());
    else printTo(stdout, QStringLiteral("vantorel-compose " VANTOREL_VERSION "\n"));
    return 0;
  }

  // Composing needs fonts and painting but never a screen; the offscreen platform also keeps
  // the tool working over ssh or in a container with no display at all.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  // A closed pipe on standard output must give a message and exit status 1, not a silent kill.
  std::signal(SIGPIPE, SIG_IGN);

  const auto& options = std::get<vantorel::ComposeOptions>(parsed);
  const vantorel::ComposeEnvironment environment{
      [](const QString& path) {
        struct stat info {};
        return ::stat(vantorel::nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
      },
      isatty(STDOUT_FILENO) == 1,
      // Listed as bytes: QDir would spell a name that is not UTF-8 differently from the input's.
      vantorel::listDirectoryNames,
      [](const QString& path) {
        struct stat info {};
        return ::lstat(vantorel::nativePath(path).constData(), &info) == 0;
      }};

  if (options.watch) {
    const auto plan = vantorel::planComposeWatch(options, environment);
    if (const auto* error = std::get_if<vantorel::UsageError>(&plan)) return usageError(error->message);
    const auto& watchPlan = std::get<vantorel::ComposeWatchPlan>(plan);
    if (const auto failure = vantorel::makeOutputFolder(watchPlan.outputFolder)) {
      printTo(vantorel::composeMessageStream(), QStringLiteral("vantorel-compose: %1\n").arg(vantorel::oneLine(*failure)));
      return 1;
    }
    return vantorel::runComposeWatch(options, watchPlan);
  }

  const auto planned = vantorel::planComposeJobs(options, environment);
  if (const auto* error = std::get_if<vantorel::UsageError>(&planned)) return usageError(error->message);
  if (options.output && options.output->endsWith(u'/')) {
    if (const auto failure = vantorel::makeOutputFolder(*options.output)) {
      printTo(vantorel::composeMessageStream(), QStringLiteral("vantorel-compose: %1\n").arg(vantorel::oneLine(*failure)));
      return 1;
    }
  }
  return vantorel::runComposeJobs(options, std::get<std::vector<vantorel::ComposeJob>>(planned));
}
