// The watcher against real folders in a temporary home whose XDG settings name the Desktop and
// Pictures folders. Ticks are driven by calling scan(); queued publications are delivered with
// processEvents().
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "watcher/ScreenshotWatcher.h"
#include "system/AtomicWrite.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtImageCodecs.h"
#include "tests/support/TemporaryHome.h"

namespace vantorel {
namespace {

const QDateTime kBase = QDateTime::fromSecsSinceEpoch(1'700'000'000);

// A small PNG of one colour, so a published image says which file it came from.
void writePng(const QString& path, QColor color, const QDateTime& modified = kBase) {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(path, "PNG"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

class ScreenshotWatcherTest : public ::testing::Test {
 protected:
  ScreenshotWatcherTest() : published_(&watcher_, &ScreenshotWatcher::latestImageChanged) {}

  QString desktop(const QString& name) const { return home_.desktop() + "/" + name; }

  // Takes the baseline, then silences the clock so only the test's own scan() calls tick.
  void startByHand() {
    watcher_.start();
    watcher_.findChild<QTimer*>()->stop();
  }

  // One tick plus the event-loop turn that delivers what it queued.
  void tick() {
    watcher_.scan();
    QCoreApplication::processEvents();
  }

  // Colours of every image delivered so far, in order.
  std::vector<QColor> publishedColours() const {
    std::vector<QColor> colours;
    for (const QList<QVariant>& args : published_)
      colours.push_back(args.at(0).value<QImage>().pixelColor(0, 0));
    return colours;
  }

  TemporaryHome home_;
  ScreenshotWatcher watcher_;
  QSignalSpy published_;
};

TEST(ScreenshotFileName, FollowsTheExtensionAndKeywordRule) {
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"Screenshot 2024-05-01 at 09.12.33.png", true},
      {"Screenshot 2024-05-01 at 09.12.33.PNG", true},
      {"截屏2024-05-01 09.12.33.png", true},
      {"屏幕快照 2019-01-01 下午3.00.00.png", true},
      {"ui-screenshot-final.jpeg", true},
      {"SCREENSHOT.JPG", true},
      {"screenshot.heic", true},
      // What the Linux tools write in other languages, as they write it.
      {"Bildschirmfoto vom 2024-05-01 09-12-33.png", true},
      {"Capture d’écran du 2024-05-01 09-12-33.png", true},
      {"Captura desde 2024-05-01 09-12-33.png", true},
      {"Captura de pantalla_2024-05-01_09-12-33.png", true},
      {"Schermata del 2024-05-01 09-12-33.png", true},
      {"Zrzut ekranu z 2024-05-01 09-12-33.png", true},
      {"Снимок экрана от 2024-05-01 09-12-33.png", true},
      {"СНИМОК ЭКРАНА.PNG", true},
      {"Ekran Görüntüsü - 2024-05-01 09-12-33.png", true},
      {"スクリーンショット_2024-05-01_09-12-33.png", true},
      {"截图 2024-05-01 09-12-33.png", true},
      {"2024-05-01 09-12-33的螢幕擷圖.png", true},
      {"스크린샷 2024-05-01 09-12-33.png", true},
      {"Bildschirm.png", false},
      {"Capture.png", false},
      {"Bildschirmfoto vom 2024-05-01.tiff", false},
      {"Screen Shot 2019-01-01 at 10.00.00.png", false},
      {"my screenshot.tiff", false},
      {"screenshot", false},
      {"screenshot.", false},
      {"holiday.png", false},
      {"screenshot.png.txt", false},
      {"screenshot.pngx", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isScreenshotFileName(QString::fromUtf8(c.name)), c.matches) << c.name;
}

TEST_F(ScreenshotWatcherTest, PublishesOnlyNewScreenshotsAndOnlyAfterTheTickReturns) {
  writePng(desktop("Screenshot old.png"), Qt::red);
  startByHand();
  tick();
  EXPECT_EQ(published_.count(), 0) << "the baseline is never published";

  writePng(desktop("Screenshot new.png"), Qt::green, kBase.addSecs(-60));
  writePng(desktop("holiday.png"), Qt::blue, kBase.addSecs(60));
  writePng(desktop(".Screenshot hidden.png"), Qt::yellow, kBase.addSecs(60));
  watcher_.scan();
  EXPECT_EQ(published_.count(), 0);
  EXPECT_FALSE(watcher_.latestImage());

  QCoreApplication::processEvents();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::green)});
  ASSERT_TRUE(watcher_.latestImage());
  EXPECT_EQ(watcher_.latestImage()->pixelColor(0, 0), QColor(Qt::green));

  tick();
  EXPECT_EQ(published_.count(), 1) << "a known file is not published twice";
}

// File names are bytes: one that is not UTF-8 (Latin-1 "é" here) is listed, read and imported
// like any other.
TEST_F(ScreenshotWatcherTest, ANameThatIsNotUtf8IsImported) {
  startByHand();
  const QByteArray png = solidPng({4, 3}, Qt::green);
  const QByteArray path = QFile::encodeName(home_.desktop()) + "/Screenshot caf\xe9.png";
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, png.constData(), size_t(png.size())), png.size());
  ::close(fd);
  tick();
  ::unlink(path.constData());  // QTemporaryDir cannot spell it to remove it
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::green)});
}

TEST_F(ScreenshotWatcherTest, OfSeveralNewFilesOnlyTheLatestModifiedIsEverPublished) {
  startByHand();
  writePng(desktop("Screenshot a.png"), Qt::red, kBase);
  writePng(desktop("Screenshot b.png"), Qt::green, kBase.addSecs(5));
  writePng(desktop("Screenshot c.png"), Qt::blue, kBase.addSecs(-5));
  // No readable time counts as the earliest possible one.
  ASSERT_TRUE(QFile::link(home_.path("nowhere.png"), desktop("Screenshot dangling.png")));
  tick();
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::green)});
}

TEST_F(ScreenshotWatcherTest, AScreenshotAcrossBothFoldersCompetesAsOneListing) {
  startByHand();
  // Created after start: the Pictures folder is looked up on every tick.
  ASSERT_TRUE(QDir().mkpath(home_.picturesScreenshots()));
  writePng(home_.picturesScreenshots() + "/Screenshot from 2024.png", Qt::blue, kBase.addSecs(9));
  writePng(desktop("Screenshot desk.png"), Qt::red, kBase);
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::blue)});
}

TEST_F(ScreenshotWatcherTest, TheScreenshotFolderIsFoundUnderItsTranslatedNames) {
  startByHand();
  // GNOME names the folder in the session's language; one made under an earlier language keeps
  // its name, so both are watched.
  const QString german = home_.path("Bilder/Bildschirmfotos");
  const QString french = home_.path("Bilder/Captures d’écran");
  ASSERT_TRUE(QDir().mkpath(german));
  ASSERT_TRUE(QDir().mkpath(french));
  ASSERT_TRUE(QDir().mkpath(home_.path("Bilder/Urlaub")));
  writePng(home_.path("Bilder/Urlaub/Bildschirmfoto vom Strand.png"), Qt::yellow, kBase.addSecs(99));
  writePng(german + "/Bildschirmfoto vom 2024-05-01 09-12-33.png", Qt::red, kBase);
  tick();
  writePng(french + "/Capture d’écran du 2024-05-01 09-12-40.png", Qt::blue, kBase.addSecs(7));
  tick();
  EXPECT_EQ(publishedColours(), (std::vector<QColor>{QColor(Qt::red), QColor(Qt::blue)}));
}

QByteArray pngBytes(QColor color) { return solidPng({40, 30}, color); }

// A screenshot tool that takes longer than a tick to write its file, or creates it empty first,
// must not lose the screenshot: a failed file is tried again as soon as it has changed.
TEST_F(ScreenshotWatcherTest, AFileThatFailsIsTriedAgainOnceItChanges) {
  startByHand();
  const QByteArray red = pngBytes(Qt::red);
  const QString slow = desktop("Screenshot slow.png");
  ASSERT_TRUE(writeBytes(slow, red.left(30)));
  tick();
  tick();  // unchanged: not tried again
  ASSERT_TRUE(writeBytes(slow, red.mid(30, 40), QIODevice::Append));
  tick();
  EXPECT_EQ(published_.count(), 0);
  ASSERT_TRUE(writeBytes(slow, red.mid(70), QIODevice::Append));
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::red)});

  const QString empty = desktop("Screenshot empty first.png");
  ASSERT_TRUE(writeBytes(empty, {}));
  tick();
  ASSERT_TRUE(writeBytes(empty, pngBytes(Qt::green)));
  tick();
  EXPECT_EQ(publishedColours(), (std::vector<QColor>{QColor(Qt::red), QColor(Qt::green)}));
}

TEST_F(ScreenshotWatcherTest, ADamagedFileThatStaysTheSameNeverBlocksTheNextScreenshot) {
  startByHand();
  ASSERT_TRUE(writeBytes(desktop("Screenshot damaged.png"), "\x89PNG\r\n\x1a\n never more than this"));
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(published_.count(), 0);
  writePng(desktop("Screenshot next.png"), Qt::blue, kBase.addSecs(-100));  // older than the damaged one
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::blue)});
}

// An export saved into a watched folder under a screenshot-like name must not come back as a
// frame inside a frame.
TEST_F(ScreenshotWatcherTest, FilesThisProcessWroteAreNeverImported) {
  startByHand();
  ASSERT_TRUE(writeFileAtomically(desktop("Screenshot framed-vantorel.png"), pngBytes(Qt::yellow)));
  tick();
  EXPECT_EQ(published_.count(), 0);
  // A screenshot tool replacing it afterwards makes another file, which is the user's.
  ASSERT_TRUE(QFile::remove(desktop("Screenshot framed-vantorel.png")));
  tick();
  ASSERT_TRUE(writeBytes(desktop("Screenshot framed-vantorel.png"), pngBytes(Qt::cyan)));
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::cyan)});
}

TEST_F(ScreenshotWatcherTest, DeletedFilesReturnAsNewOnlyIfATickSawThemGone) {
  const QString path = desktop("Screenshot 1.png");
  writePng(path, Qt::red);
  startByHand();

  ASSERT_TRUE(QFile::remove(path));
  writePng(path, Qt::green);
  tick();
  EXPECT_EQ(published_.count(), 0) << "put back before the next tick: still known";

  ASSERT_TRUE(QFile::remove(path));
  tick();
  writePng(path, Qt::blue);
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::blue)});
}

TEST_F(ScreenshotWatcherTest, RenamingIntoTheRuleIsNewButOverwritingInPlaceIsNot) {
  writePng(desktop("Screenshot kept.png"), Qt::red);
  writePng(desktop("capture.png"), Qt::green);
  startByHand();

  writePng(desktop("Screenshot kept.png"), Qt::blue, kBase.addSecs(100));
  tick();
  EXPECT_EQ(published_.count(), 0);

  ASSERT_TRUE(QFile::rename(desktop("capture.png"), desktop("Screenshot capture.png")));
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::green)});
}

TEST_F(ScreenshotWatcherTest, AfterAFailedListingTheNewestScreenshotIsPublishedAgain) {
  writePng(desktop("Screenshot older.png"), Qt::red, kBase);
  writePng(desktop("Screenshot newer.png"), Qt::green, kBase.addSecs(1));
  startByHand();

  ASSERT_TRUE(QDir().rename(home_.desktop(), home_.path("away")));
  tick();
  EXPECT_EQ(published_.count(), 0);
  ASSERT_TRUE(QDir().rename(home_.path("away"), home_.desktop()));
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::green)});
}

TEST_F(ScreenshotWatcherTest, StartAndStopNotifyEveryTimeRebaselineAndKeepTheImage) {
  QSignalSpy running(&watcher_, &ScreenshotWatcher::isRunningChanged);
  const auto* timer = watcher_.findChild<QTimer*>();
  ASSERT_TRUE(timer);
  EXPECT_FALSE(timer->isActive()) << "a new watcher schedules nothing";

  watcher_.stop();
  watcher_.start();
  watcher_.start();
  EXPECT_TRUE(watcher_.isRunning());
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_FALSE(timer->isSingleShot());

  writePng(desktop("Screenshot 1.png"), Qt::red);
  tick();
  watcher_.stop();
  EXPECT_FALSE(watcher_.isRunning());
  EXPECT_FALSE(timer->isActive());
  ASSERT_TRUE(watcher_.latestImage()) << "stop keeps the last image";

  writePng(desktop("Screenshot while stopped.png"), Qt::green, kBase.addSecs(10));
  startByHand();
  tick();
  EXPECT_EQ(publishedColours(), std::vector<QColor>{QColor(Qt::red)});
  EXPECT_EQ(watcher_.latestImage()->pixelColor(0, 0), QColor(Qt::red));

  QList<bool> states;
  for (const QList<QVariant>& args : running) states.push_back(args.at(0).toBool());
  EXPECT_EQ(states, (QList<bool>{false, true, true, false, true}));
}

TEST(ScreenshotWatcherLifetime, APublicationQueuedBeforeDestructionIsDropped) {
  TemporaryHome home;
  auto watcher = std::make_unique<ScreenshotWatcher>();
  watcher->start();
  writePng(home.desktop() + "/Screenshot 1.png", Qt::red);
  watcher->scan();
  watcher.reset();
  QCoreApplication::processEvents();  // must not touch the destroyed watcher
}

}  // namespace
}  // namespace vantorel
