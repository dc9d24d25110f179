// vantorel-compose --watch: looks driven by hand in a temporary home, and the real executable
// stopped by SIGINT and SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include "system/FilePath.h"
#include "codecs/ImageDecoder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtImageCodecs.h"
#include "tests/support/TemporaryHome.h"
#include "tools/compose/ComposeWatch.h"

namespace vantorel {
namespace {

QByteArray pngBytes(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  QPainter(&image).fillRect(QRect(width / 4, height / 4, width / 2, height / 2), Qt::white);
  return encodedWithQt(image, "png");
}

std::optional<QSize> pictureSize(const QString& path) {
  const std::optional<QImage> image = loadImage(path);
  if (!image) return std::nullopt;
  return image->size();
}

// As --watch sets it up, on a canvas small enough that each picture takes no time.
ComposeOptions smallWatchOptions() {
  ComposeOptions options;
  options.canvas = QSize(200, 200);
  options.watch = true;
  return options;
}

TEST(ComposeWatch, ComposesEachNewScreenshotOnceItIsCompleteAndNeverItsOwnPictures) {
  TemporaryHome home;
  const QString desktop = home.desktop();
  ASSERT_TRUE(writeBytes(desktop + "/Screenshot old.png", pngBytes(40, 30, Qt::red)));

  // The pictures go into the watched folder itself, where their names match the rule too.
  QStringList written;
  ComposeWatch watch(smallWatchOptions(), ComposeWatchPlan{{}, desktop}, [&](const QString& path) { written << path; });
  watch.start();

  ASSERT_TRUE(writeBytes(desktop + "/Screenshot 1.png", pngBytes(40, 30, Qt::blue)));
  ASSERT_TRUE(writeBytes(desktop + "/holiday.png", pngBytes(40, 30, Qt::blue)));
  ASSERT_TRUE(writeBytes(desktop + "/.Screenshot hidden.png", pngBytes(40, 30, Qt::blue)));
  watch.look();
  EXPECT_TRUE(written.isEmpty()) << "a file seen for the first time may still be being written";
  watch.look();
  ASSERT_EQ(written, QStringList({desktop + "/Screenshot 1-vantorel.png"}));
  EXPECT_EQ(pictureSize(written[0]), QSize(200, 200));
  watch.look();
  watch.look();
  EXPECT_EQ(written.size(), 1) << written.join(", ").toStdString();

  // Changed after it was composed (its writer had only paused, or saved it again): composed again
  // into its own picture. A file of the baseline that changes stays alone, as in the app.
  ASSERT_TRUE(writeBytes(desktop + "/Screenshot 1.png", pngBytes(50, 30, Qt::blue)));
  ASSERT_TRUE(writeBytes(desktop + "/Screenshot old.png", pngBytes(50, 30, Qt::red)));
  watch.look();
  watch.look();
  ASSERT_EQ(written, QStringList({desktop + "/Screenshot 1-vantorel.png", desktop + "/Screenshot 1-vantorel.png"}));
  written.removeLast();

  // Half written: growing between looks, then still for a look but not yet decodable, then
  // completed; it is composed once complete, and only then.
  const QByteArray whole = pngBytes(64, 48, Qt::green);
  const QString second = desktop + "/Screenshot 2.png";
  ASSERT_TRUE(writeBytes(second, whole.left(whole.size() / 3)));
  watch.look();
  ASSERT_TRUE(writeBytes(second, whole.left(2 * whole.size() / 3)));
  watch.look();
  watch.look();
  EXPECT_EQ(written.size(), 1);
  ASSERT_TRUE(writeBytes(second, whole));
  watch.look();
  EXPECT_EQ(written.size(), 1);
  watch.look();
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written[1], desktop + "/Screenshot 2-vantorel.png");
  EXPECT_EQ(pictureSize(written[1]), QSize(200, 200));

  // The app's other screenshot folder, made after the start, is followed too; a screenshot named
  // like one already composed gets a picture of its own instead of replacing that one.
  ASSERT_TRUE(QDir().mkpath(home.picturesScreenshots()));
  ASSERT_TRUE(writeBytes(home.picturesScreenshots() + "/Screenshot 1.png", pngBytes(40, 30, Qt::yellow)));
  watch.look();
  watch.look();
  ASSERT_EQ(written.size(), 3);
  EXPECT_EQ(written[2], desktop + "/Screenshot 1-vantorel-2.png");
  EXPECT_TRUE(QFile::exists(written[0]));

  // A folder that cannot be read for a while (here: gone) keeps what was known of it, so its
  // screenshots are not all composed again when it comes back.
  ASSERT_TRUE(QDir().rename(desktop, desktop + ".away"));
  watch.look();
  ASSERT_TRUE(QDir().rename(desktop + ".away", desktop));
  watch.look();
  watch.look();
  EXPECT_EQ(written.size(), 3) << written.join(", ").toStdString();

  EXPECT_FALSE(QFile::exists(desktop + "/Screenshot old-vantorel.png"));
  EXPECT_FALSE(QFile::exists(desktop + "/holiday-vantorel.png"));
  EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden).size(), 8);
}

// A screenshot whose name is not UTF-8 is composed into a picture whose name keeps its bytes.
TEST(ComposeWatch, ANameThatIsNotUtf8IsComposedUnderItsOwnBytes) {
  TemporaryHome home;
  const QString desktop = home.desktop();
  QStringList written;
  ComposeWatch watch(smallWatchOptions(), ComposeWatchPlan{{}, desktop}, [&](const QString& path) { written << path; });
  watch.start();
  const QByteArray folder = QFile::encodeName(desktop);
  const QByteArray input = folder + "/Screenshot caf\xe9.png", output = folder + "/Screenshot caf\xe9-vantorel.png";
  const QByteArray png = pngBytes(40, 30, Qt::blue);
  const int fd = ::open(input.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, png.constData(), size_t(png.size())), png.size());
  ::close(fd);
  watch.look();
  watch.look();
  const bool composed = ::access(output.constData(), F_OK) == 0;
  // QTemporaryDir cannot spell these names to remove them.
  ::unlink(input.constData());
  ::unlink(output.constData());
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(nativePath(written[0]), output);
  EXPECT_TRUE(composed);
}

// Waits for the process to print text on the given channel; false after twenty seconds (a
// sanitizer build on a busy machine is slow).
bool waitForText(QProcess& process, QProcess::ProcessChannel channel, const QString& text, QByteArray& seen) {
  if (!process.waitForStarted(10000)) return false;
  QElapsedTimer clock;
  clock.start();
  process.setReadChannel(channel);
  while (!seen.contains(text.toLocal8Bit())) {
    if (clock.hasExpired(20000) || process.state() != QProcess::Running) return false;
    process.waitForReadyRead(200);
    seen += process.readAll();
  }
  return true;
}

// Ends a watch that a failed assertion left running.
struct KillAtExit {
  QProcess& process;
  ~KillAtExit() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
  }
};

TEST(ComposeWatch, TheExecutableStopsCleanlyOnSigintAndSigterm) {
  TemporaryHome home;
  const QString framed = home.path("Framed");
  const QString composer = QStringLiteral(VANTOREL_BINARY_DIR "/tools/compose/vantorel-compose");

  QProcess process;
  const KillAtExit killProcess{process};
  process.start(composer, {"--watch", "-o", framed, "--size", "800x600", "--scale", "2"});
  QByteArray err, out;
  ASSERT_TRUE(waitForText(process, QProcess::StandardError, "watching '" + home.desktop() + "'", err))
      << err.toStdString();
  EXPECT_TRUE(QFileInfo(framed).isDir());

  ASSERT_TRUE(writeBytes(home.desktop() + "/Screenshot A.png", pngBytes(640, 400, Qt::darkCyan)));
  ASSERT_TRUE(waitForText(process, QProcess::StandardOutput, framed + "/Screenshot A-vantorel.png\n", out))
      << err.toStdString();

  // Interrupted around the time the next picture is being made: the stop waits for it, so the
  // folder holds whole pictures and no temporary file, whenever the signal lands.
  ASSERT_TRUE(writeBytes(home.desktop() + "/Screenshot B.png", pngBytes(640, 400, Qt::darkMagenta)));
  QThread::msleep(1200);
  ASSERT_EQ(::kill(pid_t(process.processId()), SIGINT), 0);
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  const QStringList left = QDir(framed).entryList(QDir::Files | QDir::Hidden | QDir::System);
  EXPECT_TRUE(left.size() == 1 || left.size() == 2) << left.join(", ").toStdString();
  for (const QString& name : left) {
    EXPECT_TRUE(name.endsWith("-vantorel.png")) << name.toStdString();
    EXPECT_EQ(pictureSize(framed + "/" + name), QSize(1600, 1200)) << name.toStdString();
  }

  QProcess terminated;
  const KillAtExit killTerminated{terminated};
  terminated.start(composer, {"--watch", home.desktop(), "-o", framed});
  QByteArray terminatedErr;
  ASSERT_TRUE(waitForText(terminated, QProcess::StandardError, "watching", terminatedErr));
  ASSERT_EQ(::kill(pid_t(terminated.processId()), SIGTERM), 0);
  ASSERT_TRUE(terminated.waitForFinished(10000));
  EXPECT_EQ(terminated.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(terminated.exitCode(), 0);
}

}  // namespace
}  // namespace vantorel
