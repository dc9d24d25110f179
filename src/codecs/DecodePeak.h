#pragma once
// How much memory decoding a file will take, told from its header before anything is decoded:
// what a batch reserves against its memory budget for each input.
#include <optional>

#include <QByteArray>

namespace vantorel {

// What decoding these bytes will hold in memory at its peak, read from the header alone: the
// decoder's output and the conversion to premultiplied sRGB, side by side, and what the codec
// keeps beside them (a progressive JPEG's coefficients). Nothing when the
// header says nothing usable (the decode will then fail too).
[[nodiscard]] std::optional<qint64> decodePeakBytes(const QByteArray& bytes);

}  // namespace vantorel
