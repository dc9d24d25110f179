#pragma once
#include <optional>

#include <QByteArray>
#include <QString>

namespace vantorel {

// The whole contents of a regular file, or nothing when it cannot be read.
[[nodiscard]] std::optional<QByteArray> readWholeFile(const QString& path);

}  // namespace vantorel
