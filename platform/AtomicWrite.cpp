#include "platform/AtomicWrite.h"

#include <QSaveFile>

namespace vantorel {

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return false;
  // The bytes go to a temporary file beside the destination, renamed over it only once all of
  // them are on disk; a failure at any step lets the destructor remove the temporary file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace vantorel
