#pragma once
// The two decodes every decode benchmark sets against each other, timed over the bytes of one
// file: Qt's reader alone and the system's decodeImage.
#include <QByteArray>

#include "codecs/ImageDecoder.h"

namespace benchmark {
class State;
}

namespace vantorel {

// Qt's reader without its allocation limit, stopping at its own pixel format: what the decode
// is measured against. An empty format lets the reader tell it from the bytes.
void timeQtReader(benchmark::State& state, const QByteArray& bytes, const QByteArray& format = {});

// decodeImage in full, or no larger than largestDraw asks where it is given.
void timeDecodeImage(benchmark::State& state, const QByteArray& bytes, const LargestDraw& largestDraw = {});

}  // namespace vantorel
