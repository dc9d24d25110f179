/*
 * Passes the held bytes to writeFileAtomically and returns its result.
 */
#include "window/PNGDocument.h"

#include "system/AtomicWrite.h"

namespace vantorel {

bool PNGDocument::write(const QString& path) const { return writeFileAtomically(path, data); }

}  // namespace vantorel
