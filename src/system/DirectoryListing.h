#pragma once
// One folder's direct entries, read in a single pass: no recursion, no hidden entries, and the
// modification time of each kept entry fetched during the pass so callers never stat again.
#include <chrono>
#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace vantorel {

using FileTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

struct DirectoryEntry {
  QString name;                     // last path component, as the file system spells it
  QString path;                     // folder + "/" + name
  std::optional<FileTime> modified;  // none when the entry cannot be stat'ed (dangling link, loop)
  qint64 size = -1;                  // in bytes; -1 when the entry cannot be stat'ed
  bool isRegularFile = false;        // links followed
};

struct DirectoryListing {
  QList<DirectoryEntry> entries;
  bool ok = false;  // false when the folder is missing or cannot be read; entries is then empty
};

// Entries of any kind (files, folders, links, sockets) are listed; names starting with a dot are
// hidden and skipped. keep, when given, sees each name before its time is fetched, so a caller
// that wants a few entries out of thousands pays for those few only.
[[nodiscard]] DirectoryListing listDirectory(
    const QString& folder, const std::function<bool(const QString& name)>& keep = {});

// Every entry name of one folder, hidden ones included ("." and ".." are not), spelled as the
// file system holds them (see pathFromNative). Empty when the folder cannot be read.
[[nodiscard]] QStringList listDirectoryNames(const QString& folder);

}  // namespace vantorel
