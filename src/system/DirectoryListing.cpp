#include "system/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "system/FilePath.h"

namespace vantorel {

namespace {

// Follows links, as a file manager's date column does; a link that leads nowhere has no time.
void fetchTimeAndSize(int folderFd, const char* name, DirectoryEntry& entry) {
  struct stat info {};
  if (fstatat(folderFd, name, &info, 0) != 0) return;
  entry.modified = FileTime(std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
  entry.size = qint64(info.st_size);
  entry.isRegularFile = S_ISREG(info.st_mode);
}

}  // namespace

DirectoryListing listDirectory(const QString& folder,
                               const std::function<bool(const QString& name)>& keep) {
  if (folder.isEmpty()) return {};
  const QByteArray encoded = nativePath(folder);
  DIR* dir = opendir(encoded.constData());
  if (!dir) return {};

  DirectoryListing listing;
  const int fd = dirfd(dir);
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) break;
    if (entry->d_name[0] == '.') continue;  // ".", ".." and every hidden entry
    QString name = pathFromNative(entry->d_name);  // any bytes, kept as they are
    if (keep && !keep(name)) continue;
    DirectoryEntry kept{name, prefix + name, std::nullopt, -1, false};
    fetchTimeAndSize(fd, entry->d_name, kept);
    listing.entries.push_back(std::move(kept));
  }
  // A read error part-way leaves an incomplete picture of the folder; report none rather than
  // a partial one.
  const bool failed = errno != 0;
  closedir(dir);
  if (failed) return {};
  listing.ok = true;
  return listing;
}

QStringList listDirectoryNames(const QString& folder) {
  DIR* dir = opendir(folder.isEmpty() ? "." : nativePath(folder).constData());
  if (!dir) return {};
  QStringList names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) break;
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    names << pathFromNative(name);
  }
  const bool failed = errno != 0;
  closedir(dir);
  return failed ? QStringList() : names;
}

}  // namespace vantorel
