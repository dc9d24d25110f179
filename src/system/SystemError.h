#pragma once
// The system's own words for an errno value, safe on any thread: the workers of a batch report
// their failures at the same time.
#include <QString>

namespace vantorel {

// As strerror says it ("No such file or directory"), from a buffer of the caller's own rather
// than the one strerror shares between threads.
[[nodiscard]] QString systemErrorMessage(int error);

}  // namespace vantorel
