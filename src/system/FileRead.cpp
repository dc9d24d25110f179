#include "system/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include <QCoreApplication>
#include <QFileInfo>

#include "system/FilePath.h"

namespace vantorel {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads to the end rather than trusting a size: a file may still be growing, some regular files
// (under /proc) report a size of zero, and a stream has none.
// Grows the buffer, or says it could not: a machine short of memory gives a failed read, not a
// crash.
bool grow(QByteArray& bytes, qint64 capacity) {
  try {
    bytes.resize(qsizetype(capacity));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

StreamRead readToEnd(int fd, qint64 sizeHint, qint64 limit) {
  QByteArray bytes;
  qint64 capacity = std::clamp<qint64>(sizeHint, 0, limit) + 1;
  if (!grow(bytes, capacity)) return {};
  qint64 filled = 0;
  for (;;) {
    if (filled == capacity) {
      if (capacity > limit) return {std::nullopt, true};
      capacity = std::min<qint64>(capacity * 2, limit + 1);
      if (!grow(bytes, capacity)) return {};
    }
    const ssize_t got = ::read(fd, bytes.data() + filled, size_t(capacity - filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (got == 0) break;
    filled += got;
  }
  if (filled > limit) return {std::nullopt, true};
  bytes.resize(qsizetype(filled));
  if (capacity - filled > (qint64(1) << 20)) bytes.squeeze();  // a stream's last doubling
  return {std::move(bytes), false};
}

}  // namespace

StreamRead readWholeStream(int fd, qint64 limit) { return readToEnd(fd, std::min<qint64>(64 << 10, limit), limit); }

std::optional<QByteArray> readWholeFile(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QByteArray nativePath = vantorel::nativePath(path);

  // Check the type first: opening a FIFO for reading would wait for a writer. O_NONBLOCK
  // covers the file being swapped for one between the check and the open; it changes nothing
  // for regular files, and fstat below settles what was actually opened.
  struct stat info {};
  if (::stat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileDescriptor file(::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return std::nullopt;
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size > maxReadableFileBytes) return std::nullopt;

  return readToEnd(file.get(), info.st_size, maxReadableFileBytes).bytes;
}

QString whyUnopenable(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QCoreApplication::translate("LaunchArguments", "no such file");
  if (info.isDir()) return QCoreApplication::translate("LaunchArguments", "is a folder");
  if (!info.isReadable()) return QCoreApplication::translate("LaunchArguments", "permission denied");
  if (!info.isFile()) return QCoreApplication::translate("LaunchArguments", "not a regular file");
  if (info.size() > maxReadableFileBytes) return QCoreApplication::translate("LaunchArguments", "too large");
  return QCoreApplication::translate("LaunchArguments", "not an image that can be opened");
}

}  // namespace vantorel
