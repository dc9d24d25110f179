#pragma once
// Running a family of kernels in each of its forms: both forms called directly on copies of the
// same inputs, over every width the vector loops' bodies and tails see, from starts off any
// alignment, between guard elements that must stay untouched.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cstring>
#include <string>
#include <vector>

#include "system/VectorState.h"

namespace vantorel {

inline void requireVectorForm() {
  if (!kernelFormAvailable(KernelForm::sse2)) GTEST_SKIP() << "no SSE2 form on this machine";
}

// count elements starting shift elements past the start of a 16-byte aligned block, with guard
// elements of a fixed pattern before and after them: a kernel that reads its range only and
// writes nowhere else leaves every guard as it was.
template <typename T>
class Guarded {
 public:
  static constexpr size_t guard = 8;
  Guarded(size_t count, size_t shift) : count_(count), shift_(shift), storage_(2 * guard + shift + count) {
    std::memset(storage_.data(), 0xa5, storage_.size() * sizeof(T));
  }
  T* data() { return storage_.data() + guard + shift_; }
  const T* data() const { return storage_.data() + guard + shift_; }
  T& operator[](size_t i) { return data()[i]; }
  [[nodiscard]] bool guardsIntact() const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(storage_.data());
    const size_t first = (guard + shift_) * sizeof(T), last = first + count_ * sizeof(T);
    for (size_t i = 0; i < storage_.size() * sizeof(T); ++i)
      if ((i < first || i >= last) && bytes[i] != 0xa5) return false;
    return true;
  }
  // Same bytes in the guarded range (floats compared as bits, so -0 and NaN count).
  [[nodiscard]] bool sameAs(const Guarded& other) const {
    return count_ == other.count_ && std::memcmp(data(), other.data(), count_ * sizeof(T)) == 0;
  }

 private:
  size_t count_, shift_;
  std::vector<T> storage_;
};

// Calls check(width, shift, random) for every width 1..111 and start 0..3 elements off alignment.
template <typename Check>
void sweepWidths(quint32 seed, const Check& check) {
  QRandomGenerator random(seed);
  for (int width = 1; width <= 111; ++width)
    for (size_t shift = 0; shift < 4; ++shift) check(width, shift, random);
}

// A random premultiplied ARGB32 pixel of alpha a: no channel above its alpha.
inline quint32 premultipliedPixel(QRandomGenerator& random, quint32 a) {
  return (a << 24) | (random.bounded(a + 1) << 16) | (random.bounded(a + 1) << 8) | random.bounded(a + 1);
}

// Runs one kernel of a family in both forms on copies of the same inputs: run(kernels, out)
// writes into out, which starts as the given contents with guards around it.
template <typename T, typename Family, typename Run>
void expectFormsAgree(const Family& scalar, const Family& vector, Guarded<T> out, const Run& run,
                      const std::string& what) {
  Guarded<T> a = out, b = out;
  run(scalar, a);
  run(vector, b);
  EXPECT_TRUE(a.guardsIntact()) << "scalar form, " << what;
  EXPECT_TRUE(b.guardsIntact()) << "vector form, " << what;
  EXPECT_TRUE(a.sameAs(b)) << what;
}

inline std::string describe(const char* kernel, int width, size_t shift) {
  return std::string(kernel) + ", " + std::to_string(width) + " wide, " + std::to_string(shift) + " off";
}

}  // namespace vantorel
