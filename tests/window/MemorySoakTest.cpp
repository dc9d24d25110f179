// Memory under load: one window imports a 2880 × 1800 screenshot and exports it 100 times in a
// row. Disabled in the normal run (it takes a while); scripts/soak runs it and prints the
// figures. The peak resident size after 100 rounds must stay within noise of the peak after 10:
// anything kept per round (an old image, a document, a temporary file) would show as growth.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "window/ContentView.h"

namespace vantorel {
namespace {

struct ReplayDialogs final : FileDialogs {
  QString source;
  QString destination;
  std::optional<QStringList> chooseImageToOpen(QWidget*) override { return QStringList{source}; }
  std::optional<QString> chooseSaveDestination(QWidget*, const QString&) override { return destination; }
};

// A field of /proc/self/status in MiB (VmHWM: peak resident size, VmRSS: resident size now).
double statusMiB(const char* field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

QImage screenshot(int round) {
  QImage image(2880, 1800, QImage::Format_ARGB32);
  QPainter painter(&image);
  QLinearGradient wallpaper(0, 0, 2880, 1800);
  wallpaper.setColorAt(0, QColor(30, 60, 110 + round % 40));
  wallpaper.setColorAt(1, QColor(150, 70, 120));
  painter.fillRect(image.rect(), wallpaper);
  painter.fillRect(QRect(200, 150, 2400, 1400), QColor(248, 248, 250));
  for (int line = 0; line < 60; ++line)
    painter.fillRect(QRect(300, 220 + line * 22, 400 + (line * 97) % 1800, 10), QColor(40, 40, 50));
  return image;
}

TEST(MemorySoak, DISABLED_HundredImportsAndExportsInOneWindowDoNotGrow) {
  if (!QFile::exists("/proc/self/status")) GTEST_SKIP() << "no /proc here";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto owned = std::make_unique<ReplayDialogs>();
  ReplayDialogs* dialogs = owned.get();
  ContentView window(std::move(owned));
  // Two screenshots taken in turn, so every import really replaces the picture.
  dialogs->destination = dir.filePath("vantorel-export.png");
  const QString shots[] = {dir.filePath("a.png"), dir.filePath("b.png")};
  ASSERT_TRUE(screenshot(0).save(shots[0]));
  ASSERT_TRUE(screenshot(1).save(shots[1]));

  double peakAfter10 = 0;
  QElapsedTimer clock;
  clock.start();
  for (int round = 1; round <= 100; ++round) {
    dialogs->source = shots[round % 2];
    window.toolbarImport()->trigger();
    ASSERT_TRUE(window.state().sourceImage);
    window.exportPNG();
    ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "round " << round;
    if (round == 10) peakAfter10 = statusMiB("VmHWM:");
  }
  const double seconds = double(clock.elapsed()) / 1000.0;
  const double peakAfter100 = statusMiB("VmHWM:");
  std::printf("soak: peak RSS after 10 rounds %.1f MiB, after 100 rounds %.1f MiB, RSS now %.1f MiB, "
              "%.0f ms per round\n",
              peakAfter10, peakAfter100, statusMiB("VmRSS:"), seconds * 1000.0 / 100.0);
  // One round holds a few canvas-sized buffers (about 14 MiB each) at its peak; growth of more
  // than that over 90 further rounds means something is kept.
  EXPECT_LT(peakAfter100 - peakAfter10, 32.0);
}

}  // namespace
}  // namespace vantorel
