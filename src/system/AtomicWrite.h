#pragma once
#include <QByteArray>
#include <QString>

namespace vantorel {

enum class WriteOutcome {
  written,
  isFolder,        // the path names a folder
  notRegularFile,  // a device, FIFO or socket is there: it is left alone, never replaced
  unsafeLink,      // a link the kernel's protected-symlinks rule would not follow (below)
  failed,          // the file system refused (missing folder, permission, space, I/O)
};

// Replaces path with exactly bytes, or leaves whatever was there untouched: never a partial
// file. Only a regular file is ever replaced. A symbolic link at the path is followed and its
// target replaced, except where the kernel's protected-symlinks rule would refuse to follow it:
// in a sticky, world-writable folder (such as /tmp) when the link belongs neither to this user
// nor to the folder's owner, which is how another user plants a link to one of our files. A
// file written here is remembered as this process's own (see isOwnWrite).
[[nodiscard]] WriteOutcome writeFileSafely(const QString& path, const QByteArray& bytes);

[[nodiscard]] inline bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
  return writeFileSafely(path, bytes) == WriteOutcome::written;
}

// Whether the file at path is one this process wrote through writeFileSafely and nobody has
// changed since: the same file (device and inode), size and modification time.
[[nodiscard]] bool isOwnWrite(const QString& path);

}  // namespace vantorel
