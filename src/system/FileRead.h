#pragma once
#include <optional>

#include <QByteArray>
#include <QString>

namespace vantorel {

// Files larger than this are refused without being read: no picture the decoder accepts needs
// more (16384 × 16384 pixels at 8 bytes each, uncompressed, plus room for headers).
inline constexpr qint64 maxReadableFileBytes = (qint64(2) << 30) + (qint64(64) << 20);

// The whole contents of a regular file, or nothing when it cannot be read: missing, no
// permission, not a regular file (folders, FIFOs, devices, sockets), an I/O error, or larger
// than maxReadableFileBytes.
[[nodiscard]] std::optional<QByteArray> readWholeFile(const QString& path);

struct StreamRead {
  std::optional<QByteArray> bytes;  // none on an I/O error or past the limit
  bool tooLarge = false;            // more than maxReadableFileBytes arrived
};

// Everything an open descriptor (standard input, a pipe) gives until its end, under the same
// limit as a file: reading stops one byte past it, so an endless stream costs no more memory.
[[nodiscard]] StreamRead readWholeStream(int fd, qint64 limit = maxReadableFileBytes);

// Why a file that did not open as a picture could not be, in a few words for a message or standard
// error: the first of missing, a folder, no permission, not a regular file, too large, else not an
// image that can be opened.
[[nodiscard]] QString whyUnopenable(const QString& path);

}  // namespace vantorel
