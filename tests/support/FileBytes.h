#pragma once
// Whole files read and written by the tests, through Qt's file, for fixtures on disk.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace vantorel {

// Empty when the file cannot be read.
[[nodiscard]] inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// False unless every byte was written; QIODevice::Append adds to what the file holds.
[[nodiscard]] inline bool writeBytes(const QString& path, const QByteArray& bytes,
                                     QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile file(path);
  return file.open(mode) && file.write(bytes) == bytes.size();
}

}  // namespace vantorel
