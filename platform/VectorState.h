#pragma once
// Wide vector code elsewhere in the process (the platform's own drawing, the C library) may return
// with the upper halves of the vector registers dirty. SSE2 loops compiled for the baseline
// instruction set then make every instruction wait on the full registers and run at half speed
// or worse. Hot SSE2 loops call this first, on the thread that runs them; it costs nothing.
namespace vantorel {

inline void clearUpperVectorState() {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__AVX__)
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace vantorel
