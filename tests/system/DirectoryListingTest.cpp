/*
 * Builds real folders in temporary directories, lists them with listDirectory and checks the
 * names, paths and times that come back. The touch helper creates empty files with a known
 * modification time before each listing. Entry order is never relied on: one test sorts the
 * entries through a map, another expects a single entry.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "system/DirectoryListing.h"

namespace vantorel {
namespace {

// A failed assertion here returns from this helper only, so the calling test is marked failed but
// runs on. The file must still be open when its time is set.
void touch(const QString& path, const QDateTime& modified) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

TEST(DirectoryListing, ListsDirectEntriesOfEveryKindWithTimesAndSkipsHiddenOnes) {
  QTemporaryDir dir;
  const QString root = dir.path();
  // The odd 123 ms matter: a listing that kept whole seconds would give 1'700'000'000'000 and fail
  // the comparison below.
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
  touch(root + "/plain.png", when);
  touch(root + "/.hidden.png", when);
  ASSERT_TRUE(QDir(root).mkpath("folder.png/inner"));
  touch(root + "/folder.png/inner/deep.png", when);
  ASSERT_TRUE(QFile::link(root + "/missing", root + "/dangling.png"));
  // Each link names the other, so following either never reaches a file, though both exist as
  // entries.
  ASSERT_TRUE(QFile::link(root + "/loop-b", root + "/loop-a"));
  ASSERT_TRUE(QFile::link(root + "/loop-a", root + "/loop-b"));

  const DirectoryListing listing = listDirectory(root);
  ASSERT_TRUE(listing.ok);
  QMap<QString, DirectoryEntry> byName;
  for (const DirectoryEntry& entry : listing.entries) byName.insert(entry.name, entry);
  // QMap keys come sorted; deep.png's absence shows that subfolders are not entered.
  EXPECT_EQ(byName.keys(), (QStringList{"dangling.png", "folder.png", "loop-a", "loop-b",
                                        "plain.png"}));

  const DirectoryEntry& plain = byName["plain.png"];
  EXPECT_EQ(plain.path, root + "/plain.png");
  ASSERT_TRUE(plain.modified);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(
                plain.modified->time_since_epoch()).count(),
            when.toMSecsSinceEpoch());
  EXPECT_TRUE(byName["folder.png"].modified);
  EXPECT_FALSE(byName["dangling.png"].modified);
  EXPECT_FALSE(byName["loop-a"].modified);
}

TEST(DirectoryListing, KeepChoosesWhichEntriesAreListed) {
  QTemporaryDir dir;
  touch(dir.path() + "/a.png", QDateTime::currentDateTime());
  touch(dir.path() + "/b.txt", QDateTime::currentDateTime());
  const DirectoryListing listing =
      listDirectory(dir.path(), [](const QString& name) { return name.endsWith(".png"); });
  ASSERT_TRUE(listing.ok);
  ASSERT_EQ(listing.entries.size(), 1);
  EXPECT_EQ(listing.entries[0].name, "a.png");
}

TEST(DirectoryListing, AMissingFolderOrAFileListsAsEmptyAndFailed) {
  QTemporaryDir dir;
  touch(dir.path() + "/file", QDateTime::currentDateTime());
  for (const QString& folder : {dir.path() + "/absent", dir.path() + "/file", QString()}) {
    const DirectoryListing listing = listDirectory(folder);
    EXPECT_FALSE(listing.ok) << folder.toStdString();
    EXPECT_TRUE(listing.entries.isEmpty());
  }
  // The same folder succeeds, so the failures above come from the paths.
  EXPECT_TRUE(listDirectory(dir.path()).ok);
}

}  // namespace
}  // namespace vantorel
