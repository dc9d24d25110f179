#pragma once
#include <QByteArray>
#include <QString>

namespace vantorel {

// Replaces path with exactly bytes, or leaves whatever was there untouched: never a partial file.
[[nodiscard]] bool writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace vantorel
