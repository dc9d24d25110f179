#pragma once
// What the CPU's vector units run and the state they are left in.
//
// Which form of an optimised kernel runs. Every such kernel has a plain reference form, always
// compiled, and an SSE2 form where the compiler targets it; both give the same bytes. Each family
// of kernels is a table of function pointers, one per form, and the hot code takes the table
// chosen once for this CPU before its loops, so no loop reads a switch. Tests name a form to run
// either one directly.
//
// Wide vector code elsewhere in the process (the platform's own drawing, the C library) may return
// with the upper halves of the vector registers dirty. SSE2 loops compiled for the baseline
// instruction set then make every instruction wait on the full registers and run at half speed
// or worse. Hot SSE2 loops call clearUpperVectorState() first, on the thread that runs them; it
// costs nothing.

namespace vantorel {

enum class KernelForm {
  scalar,  // the reference: plain C++, what the vector forms are checked against
  sse2,
};

// Whether this build and CPU can run form (the scalar form always can).
[[nodiscard]] inline bool kernelFormAvailable(KernelForm form) {
  if (form == KernelForm::scalar) return true;
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("sse2");
#elif defined(__SSE2__)
  return true;
#else
  return false;
#endif
}

// The fastest form available here, decided once.
[[nodiscard]] inline KernelForm bestKernelForm() {
  static const KernelForm best = kernelFormAvailable(KernelForm::sse2) ? KernelForm::sse2 : KernelForm::scalar;
  return best;
}

// A family's tables of kernels, one per form. Where the build has no SSE2 the sse2 table stays
// empty and the scalar one serves every form.
template <typename Family>
struct KernelTables {
  Family scalar;
  Family sse2;
  [[nodiscard]] constexpr const Family& operator[](KernelForm form) const {
#ifdef __SSE2__
    if (form == KernelForm::sse2) return sse2;
#endif
    (void)form;
    return scalar;
  }
};

// The SSE2 table's initialiser, compiled only where the SSE2 forms are.
#ifdef __SSE2__
#define VANTOREL_SSE2_TABLE(...) __VA_ARGS__
#else
#define VANTOREL_SSE2_TABLE(...) \
  {}
#endif

inline void clearUpperVectorState() {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__AVX__)
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace vantorel
