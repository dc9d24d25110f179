/*
 * Hands write the unsent tail of the buffer until nothing is left, so an empty buffer succeeds
 * without a system call.
 */
#include "system/DescriptorWrite.h"

#include <unistd.h>

#include <cerrno>

namespace vantorel {

bool writeAllTo(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, size_t(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

}  // namespace vantorel
