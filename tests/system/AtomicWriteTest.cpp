#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "system/AtomicWrite.h"

namespace vantorel {
namespace {

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicWrite, CreatesAndReplacesTheFileLeavingNothingElse) {
  QTemporaryDir dir;
  const QString path = dir.filePath("export.png");
  ASSERT_TRUE(writeFileAtomically(path, QByteArray(100'000, 'a')));
  EXPECT_EQ(contents(path), QByteArray(100'000, 'a'));
  ASSERT_TRUE(writeFileAtomically(path, "short"));
  EXPECT_EQ(contents(path), "short");
  ASSERT_TRUE(writeFileAtomically(path, QByteArray()));
  EXPECT_EQ(QFileInfo(path).size(), 0);
  EXPECT_EQ(entries(dir.path()), QStringList{"export.png"});
}

// Tests run as root, for whom permissions block nothing, so the failures are made by paths that
// cannot be written at all.
TEST(AtomicWrite, FailsCleanlyWhereTheFileCannotBeWritten) {
  QTemporaryDir dir;
  const QString root = dir.path();
  QFile old(root + "/old.png");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
  old.close();
  ASSERT_TRUE(QDir(root).mkdir("folder.png"));
  ASSERT_TRUE(QFile::link(root + "/folder.png", root + "/link-to-folder.png"));
  const QStringList before = entries(root);

  for (const QString& path : {root + "/old.png/inside.png", root + "/missing/new.png", root + "/folder.png",
                              root + "/link-to-folder.png", QString()}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(writeFileAtomically(path, "new"));
    EXPECT_EQ(entries(root), before);
    EXPECT_TRUE(entries(root + "/folder.png").isEmpty());
    EXPECT_EQ(contents(root + "/old.png"), "old");
  }
}

// A write that fails half-way (here the process's file-size limit stands in for a full disk)
// keeps the old file whole and removes the temporary one.
TEST(AtomicWrite, AFailedWriteKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("export.png");
  ASSERT_TRUE(writeFileAtomically(path, "old"));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = writeFileAtomically(path, QByteArray(1024 * 1024, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(contents(path), "old");
  EXPECT_EQ(entries(dir.path()), QStringList{"export.png"});
}

}  // namespace
}  // namespace vantorel
