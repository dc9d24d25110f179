#include "platform/FileRead.h"

#include <QFile>

namespace vantorel {

std::optional<QByteArray> readWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace vantorel
