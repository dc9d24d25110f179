#pragma once
// The PNG bytes handed to the save dialog, written unchanged.
#include <QByteArray>
#include <QString>

namespace vantorel {

struct PNGDocument {
  QByteArray data;

  // Writes data to path atomically; false leaves whatever was at path untouched.
  [[nodiscard]] bool write(const QString& path) const;
};

}  // namespace vantorel
