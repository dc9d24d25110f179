#pragma once
// Carries out a plan of vantorel-compose: reads, composes and writes every job, several at once,
// and tells standard error about each failure and, on a terminal, the progress.
#include <vector>

#include "tools/compose/ComposeOptions.h"

namespace vantorel {

// Exit status of the whole run: 0 when every job wrote its output, 1 when any failed.
[[nodiscard]] int runComposeJobs(const ComposeOptions& options, const std::vector<ComposeJob>& jobs);

}  // namespace vantorel
