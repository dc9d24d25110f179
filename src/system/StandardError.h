#pragma once
// Some image libraries print to standard error themselves (libpng's "libpng error: ...",
// libtiff's "Sorry, can not handle ..."), past any handler Qt offers. A program whose every
// message on standard error is its own keeps the real standard error on a descriptor of its own
// and points descriptor 2, the one the libraries write to, at /dev/null.
#include <cstdio>

#include <QString>

namespace vantorel {

// Call once, early, before any thread starts. Returns the stream for the program's own messages:
// the real standard error on its new descriptor, or stderr itself when that could not be set up
// (then nothing is redirected). Sanitizer reports, not chatter, follow the real standard error.
[[nodiscard]] FILE* keepLibrariesOffStandardError();

// Writes text to stream in UTF-8, the encoding file names and terminals use here, and flushes
// it at once, so that what the program says keeps its order with what others write.
void printText(FILE* stream, const QString& text);

}  // namespace vantorel
