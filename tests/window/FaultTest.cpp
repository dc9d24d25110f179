// Bad input and failing file systems, met through the real window, decoder and watcher: each
// ends in a defined outcome (the window as it was, nothing published, no partial file) and
// never in a crash or a hang.
#include <gtest/gtest.h>
#include "tests/support/HeifSamples.h"
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

#include "window/ContentView.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtImageCodecs.h"
#include "watcher/ScreenshotWatcher.h"
#include "codecs/ImageDecoder.h"
#include "widgets/ToggleSwitch.h"

namespace vantorel {
namespace {

// Empty when this machine has no HEVC encoder.
QByteArray encodeHeic(const QImage& source) { return encodeHeifSample(source, heif_compression_HEVC).value_or(QByteArray()); }

// Enough variety that a cut anywhere falls inside compressed pixel data.
QImage variedImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 7, y * 5, (x * y) & 0xff));
  return image;
}

quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (const char c : bytes) {
    crc ^= quint8(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void appendBigEndian32(QByteArray& bytes, quint32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((value >> shift) & 0xff));
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
  QByteArray chunk;
  appendBigEndian32(chunk, quint32(data.size()));
  const QByteArray typed = QByteArray(type) + data;
  chunk += typed;
  appendBigEndian32(chunk, crc32(typed));
  return chunk;
}

// A well-formed PNG header claiming 100000 × 100000 RGBA pixels (40 GB decoded), with a few
// bytes of pixel data: the bomb a decoder must refuse before allocating.
QByteArray pngBomb() {
  QByteArray header;
  appendBigEndian32(header, 100000);
  appendBigEndian32(header, 100000);
  header.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
         pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", {});
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A small tmpfs over a folder of the test's own, for full and read-only file systems that bind
// root too. Mounting needs privileges; ok() says whether it worked.
class SmallTmpfs {
 public:
  SmallTmpfs(const QString& folder, const char* size) : path_(QFile::encodeName(folder)), options_(size) {
    mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", 0, options_.constData()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool ok() const { return mounted_; }
  bool makeReadOnly() {
    return ::mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.constData()) == 0;
  }

 private:
  QByteArray path_;
  QByteArray options_;
  bool mounted_ = false;
};

class WindowFaultTest : public WindowFixture {
 protected:

  void importThroughDialog(const QString& path) {
    dialogs->openAnswer = QStringList{path};
    window->toolbarImport()->trigger();
  }
  // Loads a known screenshot and returns its key, so a test can tell it is still the one shown.
  qint64 loadGoodScreenshot() {
    QImage good(300, 100, QImage::Format_ARGB32);
    good.fill(Qt::darkCyan);
    const QString path = dir.filePath("good.png");
    EXPECT_TRUE(good.save(path));
    importThroughDialog(path);
    EXPECT_TRUE(window->state().sourceImage);
    return window->state().sourceImage ? window->state().sourceImage->cacheKey() : 0;
  }
  qint64 shownKey() const { return window->state().sourceImage ? window->state().sourceImage->cacheKey() : 0; }

  void exportTo(const QString& destination) {
    dialogs->saveAnswer = destination;
    window->exportPNG();
  }
};

TEST_F(WindowFaultTest, DamagedFilesLeaveTheEarlierScreenshotLoaded) {
  const qint64 loaded = loadGoodScreenshot();
  const QByteArray png = encodedWithQt(variedImage(200, 120), "png", {.quality = 90});
  const QByteArray jpeg = encodedWithQt(variedImage(200, 120), "jpeg", {.quality = 90});
  const QByteArray heic = encodeHeic(variedImage(64, 48));
  ASSERT_FALSE(heic.isEmpty()) << "no HEVC encoder on this machine";

  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"truncated.png", png.left(png.size() * 2 / 3)},
      {"truncated.jpg", jpeg.left(jpeg.size() / 2)},
      {"truncated.heic", heic.left(heic.size() / 2)},
      {"header-only.heic", heic.left(40)},
      {"bomb.png", pngBomb()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    ASSERT_TRUE(writeBytes(path, c.bytes));
    importThroughDialog(path);
    EXPECT_EQ(shownKey(), loaded);
    EXPECT_FALSE(window->state().showingImporter);
  }
}

TEST(HeaderBomb, IsRefusedThoughItsHeaderIsWellFormed) {
  // The header is sound (Qt's reader reports its size), so the refusal is the size limit's.
  QByteArray bomb = pngBomb();
  QBuffer buffer(&bomb);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  ASSERT_EQ(QImageReader(&buffer, "png").size(), QSize(100000, 100000));
  EXPECT_FALSE(decodeImage(bomb).has_value());
}

TEST_F(WindowFaultTest, AFileGoneOrUnreadableByTheTimeItIsReadChangesNothing) {
  const qint64 loaded = loadGoodScreenshot();
  QImage other(50, 50, QImage::Format_ARGB32);
  other.fill(Qt::red);

  // The dialog answered with a file that was deleted before the window read it.
  const QString vanishing = dir.filePath("vanishing.png");
  ASSERT_TRUE(other.save(vanishing));
  dialogs->afterOpen = [&] { ASSERT_TRUE(QFile::remove(vanishing)); };
  importThroughDialog(vanishing);
  EXPECT_EQ(shownKey(), loaded);

  // Swapped for a folder of the same name in between.
  const QString swapped = dir.filePath("swapped.png");
  ASSERT_TRUE(other.save(swapped));
  dialogs->afterOpen = [&] { ASSERT_TRUE(QFile::remove(swapped) && QDir().mkdir(swapped)); };
  importThroughDialog(swapped);
  EXPECT_EQ(shownKey(), loaded);

  const QString locked = dir.filePath("locked.png");
  ASSERT_TRUE(other.save(locked));
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
  importThroughDialog(locked);
  if (::geteuid() == 0)
    EXPECT_NE(shownKey(), loaded) << "root reads a file without permissions";
  else
    EXPECT_EQ(shownKey(), loaded);
}

TEST_F(WindowFaultTest, NonAsciiNamesImportAndExport) {
  QImage image(64, 40, QImage::Format_ARGB32);
  image.fill(Qt::darkMagenta);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8("Bildschirmfotos ü 截屏")));
  const QString source = dir.filePath(QString::fromUtf8("Bildschirmfotos ü 截屏/Снимок экрана 2024 😀.png"));
  ASSERT_TRUE(image.save(source, "PNG"));
  importThroughDialog(source);
  ASSERT_TRUE(window->state().sourceImage);
  EXPECT_EQ(window->state().sourceImage->size(), QSize(64, 40));

  const QString destination = dir.filePath(QString::fromUtf8("Präsentation — 屏幕快照.png"));
  exportTo(destination);
  EXPECT_EQ(QImageReader(destination).size(), QSize(2400, 1488));
  EXPECT_EQ(fileBytes(destination), window->state().exportPicture);
}

TEST_F(WindowFaultTest, ADestinationInsideAFileWritesNothing) {
  loadGoodScreenshot();
  ASSERT_TRUE(writeBytes(dir.filePath("plain-file"), "not a folder"));
  const QStringList before = entries(dir.path());
  exportTo(dir.filePath("plain-file/export.png"));
  EXPECT_EQ(dialogs->saveCalls, 1);
  EXPECT_EQ(entries(dir.path()), before);
  EXPECT_EQ(fileBytes(dir.filePath("plain-file")), "not a folder");
  EXPECT_FALSE(window->state().showingExporter);
  EXPECT_FALSE(window->state().exportPicture.isEmpty());  // kept for another try
}

// A read-only folder and a full disk: the file already at the destination stays whole and no
// temporary file is left beside it.
TEST_F(WindowFaultTest, UnwritableOrFullFolderKeepsTheOldFileWhole) {
  loadGoodScreenshot();
  const QByteArray old = "the previous export";

  const QString readOnly = dir.filePath("read-only");
  ASSERT_TRUE(QDir().mkdir(readOnly));
  std::optional<SmallTmpfs> readOnlyMount;
  if (::geteuid() == 0) {
    // Permissions do not bind root; a read-only file system does.
    readOnlyMount.emplace(readOnly, "size=64k");
    if (!readOnlyMount->ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_TRUE(writeBytes(readOnly + "/export.png", old));
    ASSERT_TRUE(readOnlyMount->makeReadOnly());
  } else {
    ASSERT_TRUE(writeBytes(readOnly + "/export.png", old));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
  }
  exportTo(readOnly + "/export.png");
  EXPECT_EQ(fileBytes(readOnly + "/export.png"), old);
  EXPECT_EQ(entries(readOnly), QStringList{"export.png"});
  if (!readOnlyMount) ::chmod(QFile::encodeName(readOnly).constData(), 0755);

  // The export picture is far larger than the whole file system.
  const QString full = dir.filePath("full");
  ASSERT_TRUE(QDir().mkdir(full));
  SmallTmpfs fullMount(full, "size=64k");
  if (!fullMount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  ASSERT_TRUE(writeBytes(full + "/export.png", old));
  exportTo(full + "/export.png");
  EXPECT_EQ(fileBytes(full + "/export.png"), old);
  EXPECT_EQ(entries(full), QStringList{"export.png"});
  EXPECT_EQ(dialogs->saveCalls, 2);

  // The window is unharmed: the next export, somewhere with room, succeeds.
  exportTo(dir.filePath("roomy.png"));
  EXPECT_EQ(fileBytes(dir.filePath("roomy.png")), window->state().exportPicture);
}

// The watcher behind a real window, in a temporary home whose user-dirs name a Desktop with a
// non-ASCII name. Ticks are driven by hand.
class WatcherFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    oldHome = qgetenv("HOME");
    oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    ASSERT_TRUE(QDir(home.path()).mkpath(".config"));
    ASSERT_TRUE(writeBytes(home.path() + "/.config/user-dirs.dirs",
                           "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch – 桌面\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    desktop = home.path() + QString::fromUtf8("/Schreibtisch – 桌面");
    ASSERT_TRUE(QDir().mkpath(desktop));
    window = std::make_unique<ContentView>(std::make_unique<ScriptedDialogs>());
  }
  void TearDown() override {
    window.reset();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
  }

  void startAutoImport() {
    window->panel().autoImport->click();
    ASSERT_TRUE(window->screenshotWatcher().isRunning());
    window->screenshotWatcher().findChild<QTimer*>()->stop();
  }
  void tick() {
    window->screenshotWatcher().scan();
    QCoreApplication::processEvents();
  }
  QString onDesktop(const char* name) const { return desktop + "/" + QString::fromUtf8(name); }
  void saveScreenshot(const char* name, QColor colour) {
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(onDesktop(name), "PNG"));
  }
  std::optional<QColor> shownColour() const {
    const auto& image = window->state().sourceImage;
    if (!image) return std::nullopt;
    return image->pixelColor(0, 0);
  }

  QTemporaryDir home;
  QByteArray oldHome;
  QByteArray oldConfig;
  QString desktop;
  std::unique_ptr<ContentView> window;
};

TEST_F(WatcherFaultTest, LinksThatLeadNowhereArePassedOverAndTheNextRealScreenshotArrives) {
  startAutoImport();
  ASSERT_EQ(::symlink("gone.png", QFile::encodeName(onDesktop("Screenshot dangling.png")).constData()), 0);
  const QByteArray loop = QFile::encodeName(onDesktop("Screenshot loop.png"));
  ASSERT_EQ(::symlink(loop.constData(), loop.constData()), 0);
  ASSERT_EQ(::symlink(".", QFile::encodeName(onDesktop("Screenshot folder.png")).constData()), 0);
  tick();
  EXPECT_FALSE(window->state().sourceImage);

  saveScreenshot("截屏 2024-05-01 ü.png", Qt::green);
  tick();
  EXPECT_EQ(shownColour(), QColor(Qt::green));
}

TEST_F(WatcherFaultTest, ADesktopThatIsMissingOrALoopPublishesNothingUntilItReturns) {
  startAutoImport();
  ASSERT_TRUE(QDir(desktop).removeRecursively());
  tick();
  EXPECT_FALSE(window->state().sourceImage);

  // The Desktop is a link to itself: the listing fails instead of spinning.
  ASSERT_EQ(::symlink(QFile::encodeName(desktop).constData(), QFile::encodeName(desktop).constData()), 0);
  tick();
  EXPECT_FALSE(window->state().sourceImage);

  ASSERT_TRUE(QFile::remove(desktop));
  ASSERT_TRUE(QDir().mkpath(desktop));
  saveScreenshot("Screenshot back.png", Qt::blue);
  tick();
  EXPECT_EQ(shownColour(), QColor(Qt::blue));
}

TEST_F(WatcherFaultTest, AnUnreadableDesktopPublishesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root lists a folder without permissions";
  startAutoImport();
  saveScreenshot("Screenshot hidden away.png", Qt::red);
  ASSERT_EQ(::chmod(QFile::encodeName(desktop).constData(), 0), 0);
  tick();
  ::chmod(QFile::encodeName(desktop).constData(), 0755);
  EXPECT_FALSE(window->state().sourceImage);
  tick();  // readable again: the screenshot is new to the watcher
  EXPECT_EQ(shownColour(), QColor(Qt::red));
}

TEST_F(WatcherFaultTest, ACrowdedDesktopStillYieldsItsOneNewScreenshot) {
  // 10,000 entries: mostly other files, a few hundred known screenshots, some folders.
  for (int i = 0; i < 10000; ++i) {
    const QString name = i % 40 == 0   ? QString("Screenshot %1.png").arg(i)
                         : i % 97 == 0 ? QString("folder %1").arg(i)
                                       : QString("notes %1.txt").arg(i);
    if (name.startsWith("folder"))
      ASSERT_TRUE(QDir(desktop).mkdir(name));
    else
      ASSERT_TRUE(writeBytes(desktop + "/" + name, "x"));
  }
  ASSERT_EQ(entries(desktop).size(), 10000);
  startAutoImport();
  tick();
  EXPECT_FALSE(window->state().sourceImage);

  saveScreenshot("Screenshot the new one.png", Qt::yellow);
  tick();
  EXPECT_EQ(shownColour(), QColor(Qt::yellow));
}

}  // namespace
}  // namespace vantorel
