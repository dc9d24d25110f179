#pragma once
// Carries out a plan of vantorel-compose: reads, composes and writes every job, several at once,
// and tells standard error about each failure and, on a terminal, the progress.
#include <cstdio>
#include <optional>
#include <vector>

#include "tools/compose/ComposePlan.h"

namespace vantorel {

// Where the tool's own messages go: standard error, unless main has moved the libraries' chatter
// off it and handed the real standard error over here.
[[nodiscard]] FILE* composeMessageStream();
void setComposeMessageStream(FILE* stream);

// Exit status of the whole run: 0 when every job wrote its output, 1 when any failed.
[[nodiscard]] int runComposeJobs(const ComposeOptions& options, const std::vector<ComposeJob>& jobs);

// Creates the output folder when it is missing, one level only as mkdir does, so a mistyped
// parent is an error rather than a new tree. Why it failed, when it did.
[[nodiscard]] std::optional<QString> makeOutputFolder(const QString& folder);

}  // namespace vantorel
