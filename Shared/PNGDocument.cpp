/*
 * Saves bytes that are already encoded through the atomic writer.
 */
#include "Shared/PNGDocument.h"

#include "platform/AtomicWrite.h"

namespace vantorel {

bool PNGDocument::write(const QString& path) const { return writeFileAtomically(path, data); }

}  // namespace vantorel
