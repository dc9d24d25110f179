#include "platform/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QFile>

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

}  // namespace

std::optional<QByteArray> readWholeFile(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QByteArray nativePath = QFile::encodeName(path);

  // Check the type first: opening a FIFO for reading would wait for a writer. O_NONBLOCK
  // covers the file being swapped for one between the check and the open; it changes nothing
  // for regular files, and fstat below settles what was actually opened.
  struct stat info {};
  if (::stat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileDescriptor file(::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return std::nullopt;
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size > maxReadableFileBytes) return std::nullopt;

  // Read to the end rather than trusting st_size: the file may still be growing, and some
  // regular files (under /proc) report a size of zero.
  QByteArray bytes;
  qint64 capacity = std::max<qint64>(info.st_size, 0) + 1;
  bytes.resize(qsizetype(capacity));
  qint64 filled = 0;
  for (;;) {
    if (filled == capacity) {
      if (capacity > maxReadableFileBytes) return std::nullopt;
      capacity = std::min<qint64>(capacity * 2, maxReadableFileBytes + 1);
      bytes.resize(qsizetype(capacity));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(capacity - filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    filled += got;
  }
  if (filled > maxReadableFileBytes) return std::nullopt;
  bytes.resize(qsizetype(filled));
  return bytes;
}

}  // namespace vantorel
