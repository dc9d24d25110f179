// Whole-file reads: regular files only, whatever else sits at the path, and never a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "system/FileRead.h"

namespace vantorel {
namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_EQ(file.write(bytes), bytes.size());
  return file.fileName();
}

TEST(FileRead, RegularFilesComeBackWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray binary(300000, '\0');
  for (qsizetype i = 0; i < binary.size(); ++i) binary[i] = char(i * 31 + (i >> 8));
  const QString binaryPath = writeFile(dir, "binary.bin", binary);
  EXPECT_EQ(readWholeFile(binaryPath), binary);

  const auto empty = readWholeFile(writeFile(dir, "empty.png", {}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->isEmpty());

  const QString link = dir.filePath("link.bin");
  ASSERT_EQ(::symlink(QFile::encodeName(binaryPath).constData(), QFile::encodeName(link).constData()), 0);
  EXPECT_EQ(readWholeFile(link), binary);
}

TEST(FileRead, FilesThatReportNoSizeAreReadToTheEnd) {
  // Kernel-made files report a size of zero but have contents.
  if (!QFile::exists("/proc/self/status")) GTEST_SKIP() << "no /proc here";
  const auto status = readWholeFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->contains("Name:"));
}

TEST(FileRead, AnythingButAReadableRegularFileGivesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Opening a FIFO for reading would block until a writer comes; none ever does here.
  const QString fifo = dir.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = dir.filePath("folder.png");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString dangling = dir.filePath("dangling.png");
  ASSERT_EQ(::symlink("nowhere.png", QFile::encodeName(dangling).constData()), 0);

  const struct {
    const char* name;
    QString path;
  } cases[] = {
      {"missing", dir.filePath("missing.png")},
      {"empty path", QString()},
      {"folder", folder},
      {"fifo", fifo},
      {"dangling link", dangling},
      {"character device", "/dev/zero"},
  };
  for (const auto& c : cases) EXPECT_FALSE(readWholeFile(c.path).has_value()) << c.name;
}

TEST(FileRead, UnreadableFileGivesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = writeFile(dir, "secret.png", "bytes");
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
  EXPECT_FALSE(readWholeFile(path).has_value());
}

TEST(FileRead, OversizedFileIsRefusedWithoutReadingIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Sparse: it takes no disk space, and reading it all would take seconds and gigabytes.
  const QString path = dir.filePath("huge.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(maxReadableFileBytes + 1));
  file.close();
  EXPECT_FALSE(readWholeFile(path).has_value());
}

}  // namespace
}  // namespace vantorel
