// The app's command line: the argument rules in process, opening a file into a window, and the
// real executable for what a user sees on the terminal.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "window/ContentView.h"
#include "app/LaunchArguments.h"
#include "tests/support/ScriptedDialogs.h"

namespace vantorel {
namespace {

using Action = LaunchArguments::Action;

TEST(LaunchArguments, FilesOptionsAndTheirEnd) {
  struct Case {
    QStringList arguments;
    Action action;
    QStringList files;
  };
  const Case cases[] = {
      {{}, Action::openWindows, {}},
      {{"a.png", "b b.heic"}, Action::openWindows, {"a.png", "b b.heic"}},
      {{"a.png", "--help"}, Action::showHelp, {}},
      {{"-h"}, Action::showHelp, {}},
      {{"--version"}, Action::showVersion, {}},
      {{"-v", "a.png"}, Action::showVersion, {}},
      {{"--", "--help", "-v"}, Action::openWindows, {"--help", "-v"}},
      {{"-"}, Action::openWindows, {"-"}},
      {{"--bogus", "a.png"}, Action::usageError, {}},
      // Qt's own options are not ours to take.
      {{"-platform", "offscreen"}, Action::usageError, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const LaunchArguments parsed = parseLaunchArguments(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.files, c.files);
    EXPECT_EQ(parsed.error.isEmpty(), c.action != Action::usageError);
  }
}

TEST(LaunchArguments, AFileOpensIntoTheWindowOrSaysWhyNot) {
  QTemporaryDir dir;
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(dir.filePath("shot.png")));
  QFile garbage(dir.filePath("garbage.png"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not an image at all");
  garbage.close();

  {
    ContentView window(std::make_unique<ScriptedDialogs>());
    EXPECT_EQ(window.openFile(dir.filePath("shot.png")), std::nullopt);
    ASSERT_TRUE(window.state().sourceImage);
    EXPECT_EQ(window.state().sourceImage->size(), QSize(40, 30));
    // The window starts with it: there is no step back to an empty window.
    EXPECT_FALSE(window.actions().undo->isEnabled());
  }
  const struct {
    QString path;
    const char* why;
  } failures[] = {{dir.filePath("missing.png"), "no such file"},
                  {dir.path(), "is a folder"},
                  {garbage.fileName(), "not an image that can be opened"}};
  for (const auto& failure : failures) {
    ContentView window(std::make_unique<ScriptedDialogs>());
    EXPECT_EQ(window.openFile(failure.path), QString::fromLatin1(failure.why));
    EXPECT_FALSE(window.state().sourceImage);
  }
}

struct AppRun {
  int exitCode = -1;
  QString out, err;
};

// The executable with no display at all, as over ssh: help and version must not need one. The
// language is the test's, not the machine's.
AppRun runApp(const QStringList& arguments, const QString& language = QStringLiteral("C.UTF-8")) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
    env.remove(name);
  env.insert(QStringLiteral("LANG"), language);
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(VANTOREL_BINARY_DIR "/vantorel"), arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) return {};
  return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
          QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(LaunchArguments, HelpAndVersionPrintAndExit) {
  const AppRun help = runApp({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: vantorel")) << help.out.toStdString();
  EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

  const AppRun version = runApp({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, QStringLiteral("vantorel " VANTOREL_VERSION "\n"));

  const AppRun bogus = runApp({"--bogus"});
  EXPECT_EQ(bogus.exitCode, 2);
  EXPECT_TRUE(bogus.out.isEmpty());
  EXPECT_TRUE(bogus.err.contains("--bogus") && bogus.err.contains("--help")) << bogus.err.toStdString();

  // In the user's language, though no window opens.
  const AppRun german = runApp({"--bogus"}, QStringLiteral("de_DE.UTF-8"));
  EXPECT_EQ(german.exitCode, 2);
  EXPECT_EQ(german.err, QStringLiteral("vantorel: unbekannte Option „--bogus“\n„vantorel --help“ gibt weitere "
                                       "Informationen.\n"));
  EXPECT_TRUE(runApp({"--help"}, QStringLiteral("zh_CN.UTF-8")).out.startsWith(QStringLiteral("用法：vantorel")));
}

TEST(LaunchArguments, AnUnopenableFileIsNamedOnStandardErrorAndStillGetsAWindow) {
  QTemporaryDir dir;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(dir.path());
  process.start(QStringLiteral(VANTOREL_BINARY_DIR "/vantorel"), {"missing.png"});
  ASSERT_TRUE(process.waitForStarted(10000));
  process.setReadChannel(QProcess::StandardError);
  // Qt may add notes of its own on standard error; ours is the line that names the program.
  QString ours;
  while (ours.isEmpty() && process.waitForReadyRead(20000)) {
    while (process.canReadLine()) {
      const QString line = QString::fromLocal8Bit(process.readLine());
      if (line.startsWith("vantorel:")) ours = line.trimmed();
    }
  }
  EXPECT_EQ(ours, QStringLiteral("vantorel: missing.png: no such file"));
  // Still running: the window opened, Empty.
  EXPECT_EQ(process.state(), QProcess::Running);
  process.kill();
  process.waitForFinished(10000);
}

}  // namespace
}  // namespace vantorel
