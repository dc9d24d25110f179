#pragma once
#include <string>
#include <vector>

namespace vantorel {

// Registers the benchmarks of real sample files named on the command line.
void registerSampleBenchmarks(const std::vector<std::string>& paths);

}  // namespace vantorel
