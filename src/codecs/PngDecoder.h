#pragma once
// The common kind of PNG (8-bit RGB or RGBA, not interlaced: what screenshot tools write)
// decoded in one pass: the whole compressed stream inflated at once by libdeflate into memory
// sized from the header, then each row unfiltered and converted to 32-bit pixels while it is
// still in cache. Every other kind is left to Qt's reader. Internal to the image decoder.
#include <QByteArray>
#include <QImage>

namespace vantorel {

struct PngFastDecode {
  enum class Outcome {
    decoded,     // image holds the picture
    refused,     // damaged or too large: no image, exactly where Qt's reader would give none
    notHandled,  // another kind of PNG, or a rare layout: decode it with Qt's reader
  };
  Outcome outcome = Outcome::notHandled;
  // As stored; the caller applies any eXIf orientation. Premultiplied ARGB32 when the file is
  // sRGB or untagged; otherwise straight ARGB32 or RGB32 tagged with the file's colour space, as
  // Qt's reader gives it.
  QImage image;
};

// maxSide: the largest accepted width or height; pictures beyond it are refused before any
// pixel memory is allocated.
[[nodiscard]] PngFastDecode decodeCommonPng(const QByteArray& bytes, int maxSide);

}  // namespace vantorel
