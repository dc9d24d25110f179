/*
 * Moves the sample paths out of the command line, registers their benchmarks, then lets the
 * benchmark library parse the rest and run.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "bench/SampleBench.h"

int main(int argc, char** argv) {
  // QGuiApplication picks its platform plugin on construction, so this must come first.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // --sample=PATH is ours; everything else goes to the benchmark library.
  std::vector<std::string> samples;
  // Starts past the program name; kept never exceeds i, so no unread argument is overwritten.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sample=", 9) == 0) samples.emplace_back(argv[i] + 9);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  vantorel::registerSampleBenchmarks(samples);
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
