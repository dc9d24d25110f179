/*
 * Both loops decode the same in-memory bytes afresh on each pass, so file access stays out of the
 * timings, and a failed decode ends the run with an error.
 */
#include "bench/DecodeTimings.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace vantorel {

void timeQtReader(benchmark::State& state, const QByteArray& bytes, const QByteArray& format) {
  for (auto _ : state) {
    // Made anew each pass, since a read moves the buffer's position.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The limit is static in Qt, so this lifts it for later readers in the process too.
    reader.setAllocationLimit(0);
    QImage image = reader.read();
    if (image.isNull()) {
      state.SkipWithError("Qt's reader cannot read it");
      // SkipWithError does not leave the loop itself.
      break;
    }
    benchmark::DoNotOptimize(image.constBits());
  }
}

void timeDecodeImage(benchmark::State& state, const QByteArray& bytes, const LargestDraw& largestDraw) {
  if (bytes.isEmpty()) {
    state.SkipWithError("no input for this format here");
    return;
  }
  for (auto _ : state) {
    auto image = largestDraw ? decodeImage(bytes, largestDraw) : decodeImage(bytes);
    if (!image) {
      state.SkipWithError("decodeImage failed");
      break;
    }
    // constBits does not detach, so no pixel copy is timed.
    benchmark::DoNotOptimize(image->constBits());
  }
}

}  // namespace vantorel
