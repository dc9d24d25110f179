#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <optional>
#include <vector>

#include "system/AtomicWrite.h"
#include "tests/support/FileBytes.h"

namespace vantorel {
namespace {

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicWrite, CreatesAndReplacesTheFileLeavingNothingElse) {
  QTemporaryDir dir;
  const QString path = dir.filePath("export.png");
  ASSERT_TRUE(writeFileAtomically(path, QByteArray(100'000, 'a')));
  EXPECT_EQ(fileBytes(path), QByteArray(100'000, 'a'));
  ASSERT_TRUE(writeFileAtomically(path, "short"));
  EXPECT_EQ(fileBytes(path), "short");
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
    EXPECT_EQ(fileBytes(root + "/old.png"), "old");
  }
}

struct stat statOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info;
}

// A group other than the one new files get, that this process may give a file: any for the
// superuser, otherwise one of its supplementary groups; none when it has no such group.
std::optional<gid_t> anotherGroup() {
  if (::geteuid() == 0) return gid_t(65534);
  std::vector<gid_t> groups(size_t(std::max(0, ::getgroups(0, nullptr))));
  groups.resize(size_t(std::max(0, ::getgroups(int(groups.size()), groups.data()))));
  for (gid_t group : groups)
    if (group != ::getegid()) return group;
  return std::nullopt;
}

// A re-export over a file replaces its bytes only: a private picture stays private, a shared
// one keeps the group it is shared with. A link keeps the mode of the file it points to.
TEST(AtomicWrite, AReplacedFileKeepsItsModeAndGroup) {
  QTemporaryDir dir;
  const std::optional<gid_t> group = anotherGroup();
  for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0751), mode_t(0444), mode_t(02750)}) {
    SCOPED_TRACE(mode);
    const QString path = dir.filePath(QStringLiteral("export-%1.png").arg(mode, 0, 8));
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    const QByteArray native = QFile::encodeName(path);
    if (group) {
      ASSERT_EQ(::chown(native.constData(), uid_t(-1), *group), 0);
    }
    ASSERT_EQ(::chmod(native.constData(), mode), 0);  // after the group, whose change clears set-group-ID
    const QString link = path + ".link";
    ASSERT_TRUE(QFile::link(path, link));

    for (const QString& written : {path, link}) {
      ASSERT_TRUE(writeFileAtomically(written, "new")) << written.toStdString();
      const struct stat info = statOf(path);
      EXPECT_EQ(info.st_mode & 07777, mode);
      if (group) {
        EXPECT_EQ(info.st_gid, *group);
      }
      EXPECT_EQ(fileBytes(path), "new");
    }
  }
  // A new file gets the mode the umask leaves, as any program's would.
  const mode_t umask = ::umask(027);
  const QString fresh = dir.filePath("fresh.png");
  const bool written = writeFileAtomically(fresh, "new");
  ::umask(umask);
  ASSERT_TRUE(written);
  EXPECT_EQ(statOf(fresh).st_mode & 07777, mode_t(0640));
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
  EXPECT_EQ(fileBytes(path), "old");
  EXPECT_EQ(entries(dir.path()), QStringList{"export.png"});
}

}  // namespace
}  // namespace vantorel
