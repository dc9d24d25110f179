// Real screenshot files given on the command line (--sample=PATH, repeatable), timed stage by
// stage along the command-line composer's path: decoding alone (in full, as the app imports),
// Qt's reader on the same file, then decoding (reduced where the export allows, as the composer
// does), composing and encoding together, on one thread and on four. The project ships no such files; without the
// option these benchmarks are simply not registered.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QString>

#include "model/CaptureSettings.h"
#include "composition/ExportRendering.h"
#include "bench/DecodeTimings.h"
#include "bench/SampleBench.h"
#include "system/FileRead.h"
#include "codecs/ImageDecoder.h"

namespace vantorel {

void registerSampleBenchmarks(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const auto bytes = readWholeFile(QString::fromStdString(path));
    if (!bytes) {
      std::fprintf(stderr, "cannot read sample %s\n", path.c_str());
      continue;
    }
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    benchmark::RegisterBenchmark(("Sample/decode/" + name).c_str(),
                                 [data = *bytes](benchmark::State& state) { timeDecodeImage(state, data); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Sample/qtReader/" + name).c_str(),
                                 [data = *bytes](benchmark::State& state) { timeQtReader(state, data); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Sample/compose/" + name).c_str(),
                                 [data = *bytes](benchmark::State& state) {
                                   const int threads = int(state.range(0));
                                   // As vantorel-compose decodes: no larger than the export draws it.
                                   const CaptureSettings settings;
                                   const LargestDraw largestDraw = [&](QSize full) {
                                     return screenshotPixelsInCanvas(full, settings, exportCanvasSize, 1.0);
                                   };
                                   for (auto _ : state) {
                                     auto image = decodeImage(data, largestDraw);
                                     auto png = image ? renderExportPng(*image, settings, threads) : std::nullopt;
                                     if (!png) {
                                       state.SkipWithError("does not compose");
                                       break;
                                     }
                                     benchmark::DoNotOptimize(png->constData());
                                   }
                                 })
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace vantorel
