#pragma once
// Wide vector code elsewhere in the process (the platform's own drawing, the C library) may return
// with the upper halves of the vector registers dirty. SSE2 loops compiled for the baseline
// instruction set then make every instruction wait on the full registers and run at half speed
// or worse. Hot SSE2 loops call this first, on the thread that runs them; it costs nothing.
#include <atomic>

namespace vantorel {

// Every vector loop has a plain scalar twin, always compiled, that gives the same bytes. Tests
// switch the vector forms off to compare the two; nothing else does.
inline std::atomic<bool>& vectorKernelsSwitch() {
  static std::atomic<bool> on{true};
  return on;
}
inline bool vectorKernels() { return vectorKernelsSwitch().load(std::memory_order_relaxed); }
inline void setVectorKernels(bool on) { vectorKernelsSwitch().store(on, std::memory_order_relaxed); }

inline void clearUpperVectorState() {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__AVX__)
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace vantorel
