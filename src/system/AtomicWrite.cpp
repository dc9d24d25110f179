#include "system/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <random>
#include <vector>

#include "system/DescriptorWrite.h"
#include "system/FilePath.h"

namespace vantorel {

namespace {

struct FileStamp {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

FileStamp stampOf(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_size, info.st_mtim}; }

// Every file this process has written, for the screenshot watcher to pass over. A few hundred
// entries in the longest session; a list is enough.
std::mutex ownWritesMutex;
std::vector<FileStamp> ownWrites;

void rememberOwnWrite(const FileStamp& stamp) {
  std::lock_guard lock(ownWritesMutex);
  for (FileStamp& known : ownWrites) {
    if (known.device == stamp.device && known.inode == stamp.inode) {
      known = stamp;
      return;
    }
  }
  ownWrites.push_back(stamp);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The kernel's protected-symlinks rule (fs.protected_symlinks), applied whatever the machine's
// setting: a link in a sticky, world-writable folder is followed only by its owner or when the
// folder's owner owns it too.
bool linkMayBeFollowed(const QByteArray& link, const struct stat& linkInfo) {
  struct stat folder {};
  if (::stat(nativeFolderOf(link).constData(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

struct Destination {
  WriteOutcome refusal = WriteOutcome::written;  // written: none
  QByteArray path;                               // the file to replace or create
};

// Follows links one at a time, so that every link on the way is checked, to the file that will
// be replaced or created.
Destination resolveDestination(QByteArray path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
      if (errno == ENOENT) return {WriteOutcome::written, path};
      return {WriteOutcome::failed, {}};
    }
    if (S_ISREG(info.st_mode)) return {WriteOutcome::written, path};
    if (S_ISDIR(info.st_mode)) return {WriteOutcome::isFolder, {}};
    if (!S_ISLNK(info.st_mode)) return {WriteOutcome::notRegularFile, {}};
    if (!linkMayBeFollowed(path, info)) return {WriteOutcome::unsafeLink, {}};
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size()) return {WriteOutcome::failed, {}};
    target.truncate(length);
    path = target.startsWith('/') ? target : joined(nativeFolderOf(path), target);
  }
  return {WriteOutcome::failed, {}};  // a loop, as the kernel's ELOOP
}

// A new, empty, hidden file beside the destination, opened exclusively so nothing already there
// (a planted link included) is ever written through.
int createTemporaryBeside(const QByteArray& destination, QByteArray* name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const QByteArray folder = nativeFolderOf(destination);
  const QByteArray base = destination.mid(destination.lastIndexOf('/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = joined(folder, "." + base.left(200) + "." + QByteArray::number(quint64(random()), 36) + ".tmp");
    const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

WriteOutcome writeFileSafely(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return WriteOutcome::failed;
  const Destination destination = resolveDestination(nativePath(path));
  if (destination.refusal != WriteOutcome::written) return destination.refusal;

  QByteArray temporary;
  const int fd = createTemporaryBeside(destination.path, &temporary);
  if (fd < 0) return WriteOutcome::failed;
  // A replaced file keeps its permissions, as an editor's save does; a new one gets the
  // umask's, which open applied already. Its group too, where this user may give it (a member
  // of that group, or the superuser); elsewhere the new file has this user's group, as any
  // copy would. The mode comes last: a change of group clears the set-group-ID bit.
  struct stat existing {};
  bool ok = true;
  if (::stat(destination.path.constData(), &existing) == 0) {
    const int ignored = ::fchown(fd, uid_t(-1), existing.st_gid);
    (void)ignored;
    ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
  }
  ok = ok && writeAllTo(fd, bytes) && ::fsync(fd) == 0;
  struct stat written {};
  ok = ok && ::fstat(fd, &written) == 0;
  ok = ::close(fd) == 0 && ok;
  // The rename replaces the name itself: should something swap the destination for a link or a
  // device since it was resolved, that entry is replaced, and nothing it points to is touched.
  if (ok) {
    struct stat now {};
    const bool stillSafe = ::lstat(destination.path.constData(), &now) != 0 ? errno == ENOENT : S_ISREG(now.st_mode);
    ok = stillSafe && ::rename(temporary.constData(), destination.path.constData()) == 0;
  }
  if (!ok) {
    ::unlink(temporary.constData());
    return WriteOutcome::failed;
  }
  rememberOwnWrite(stampOf(written));
  return WriteOutcome::written;
}

bool isOwnWrite(const QString& path) {
  struct stat info {};
  if (::stat(nativePath(path).constData(), &info) != 0) return false;
  const FileStamp stamp = stampOf(info);
  std::lock_guard lock(ownWritesMutex);
  for (const FileStamp& known : ownWrites)
    if (known == stamp) return true;
  return false;
}

}  // namespace vantorel
