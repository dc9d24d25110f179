#pragma once
// Writing to an open file descriptor, past the short writes and signal interruptions a pipe or
// a slow file system gives.
#include <QByteArray>

namespace vantorel {

// Writes every byte, or reports failure with errno telling why; a write interrupted by a signal
// is carried on.
[[nodiscard]] bool writeAllTo(int fd, const QByteArray& bytes);

}  // namespace vantorel
