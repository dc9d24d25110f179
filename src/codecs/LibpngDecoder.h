#pragma once
// Every kind of PNG the one-pass decoder leaves (16-bit, palette, grey, interlaced, with a
// transparency chunk), through libpng, straight to 8-bit RGBA: a 16-bit picture is scaled down
// row by row as it is read, never held at 16 bits in full. libpng's messages go nowhere: a
// damaged file simply gives no image. Internal to the image decoder.
#include <optional>

#include <QByteArray>
#include <QImage>

namespace vantorel {

// Non-premultiplied RGBA8888 as stored (the caller applies eXIf), tagged with the file's
// colour space (ICC profile, else sRGB chunk, else gamma) when it is not sRGB. Nothing when the
// file is damaged or cut short anywhere up to its end chunk, or larger than maxSide on a side.
[[nodiscard]] std::optional<QImage> decodePngWithLibpng(const QByteArray& bytes, int maxSide);

}  // namespace vantorel
