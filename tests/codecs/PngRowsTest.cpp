// The PNG row kernels, the reader's and the writer's, each vector form against its plain
// reference, both called directly over widths 1..111 from starts off alignment with guards
// around every output; the premultiplication also against Qt's own, for every channel value
// under every alpha.
#include <gtest/gtest.h>

#include <QColor>
#include <QRandomGenerator>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codecs/PngRowFilters.h"
#include "codecs/PngRows.h"
#include "tests/support/KernelForms.h"

namespace vantorel {
namespace {

template <typename T>
void fillRandom(Guarded<T>& values, size_t count, QRandomGenerator& random) {
  for (size_t i = 0; i < count; ++i) values[i] = T(random.generate());
}

// Every filter type on its own and every pair of them, for three- and four-byte pixels; a
// filter type that does not exist is refused by both forms.
TEST(PngRows, UnfilteringMatchesTheScalarFormForEveryFilter) {
  requireVectorForm();
  const PngRowKernels& scalar = pngRowKernels(KernelForm::scalar);
  const PngRowKernels& vector = pngRowKernels(KernelForm::sse2);
  sweepWidths(31, [&](int width, size_t shift, QRandomGenerator& random) {
    for (const int bpp : {3, 4}) {
      const size_t n = size_t(width) * size_t(bpp);
      Guarded<uint8_t> filtered0(n, shift), filtered1(n, (shift + 1) % 4), prior(n, (shift + 2) % 4);
      fillRandom(filtered0, n, random);
      fillRandom(filtered1, n, random);
      fillRandom(prior, n, random);
      const std::string what = describe(bpp == 3 ? "RGB" : "RGBA", width, shift);
      for (int f0 = 0; f0 <= 4; ++f0) {
        expectFormsAgree(scalar, vector, Guarded<uint8_t>(n, (shift + 3) % 4), [&](const PngRowKernels& k, auto& out) {
          EXPECT_TRUE(k.unfilter(f0, filtered0.data(), prior.data(), out.data(), n, bpp));
        }, what + ", filter " + std::to_string(f0));
        for (int f1 = 0; f1 <= 4; ++f1) {
          Guarded<uint8_t> a0(n, shift), a1(n, 3 - shift), b0 = a0, b1 = a1;
          EXPECT_TRUE(scalar.unfilterPair(f0, f1, filtered0.data(), filtered1.data(), prior.data(), a0.data(),
                                          a1.data(), n, bpp));
          EXPECT_TRUE(vector.unfilterPair(f0, f1, filtered0.data(), filtered1.data(), prior.data(), b0.data(),
                                          b1.data(), n, bpp));
          const std::string pair = what + ", filters " + std::to_string(f0) + std::to_string(f1);
          EXPECT_TRUE(a0.guardsIntact() && a1.guardsIntact() && b0.guardsIntact() && b1.guardsIntact()) << pair;
          EXPECT_TRUE(a0.sameAs(b0) && a1.sameAs(b1)) << pair;
        }
      }
      for (const PngRowKernels* k : {&scalar, &vector}) {
        Guarded<uint8_t> out0(n, shift), out1(n, shift);
        EXPECT_FALSE(k->unfilter(5, filtered0.data(), prior.data(), out0.data(), n, bpp)) << what;
        EXPECT_FALSE(k->unfilterPair(4, 5, filtered0.data(), filtered1.data(), prior.data(), out0.data(), out1.data(),
                                     n, bpp))
            << what;
      }
    }
  });
}

// Rows of mixed alpha where a group of four pixels is often wholly opaque (the vector forms'
// shortcut), converted into another buffer and in place, as the HEIC path converts libheif's
// own; and planes interleaved with and without a fourth.
TEST(PngRows, PixelConversionsMatchTheScalarForm) {
  requireVectorForm();
  const PngRowKernels& scalar = pngRowKernels(KernelForm::scalar);
  const PngRowKernels& vector = pngRowKernels(KernelForm::sse2);
  sweepWidths(37, [&](int width, size_t shift, QRandomGenerator& random) {
    const size_t n = size_t(width);
    Guarded<uint8_t> rgba(4 * n, shift);
    fillRandom(rgba, 4 * n, random);
    for (size_t x = 0; x < n; ++x)
      if (random.bounded(4)) rgba[4 * x + 3] = 255;
    Guarded<uint32_t> inPlace(n, (shift + 1) % 4);
    std::memcpy(inPlace.data(), rgba.data(), 4 * n);
    using Conversion = void (*PngRowKernels::*)(const uint8_t*, uint32_t*, int);
    for (const Conversion convert : {&PngRowKernels::rgbaToPremultipliedArgb, &PngRowKernels::rgbaToArgb}) {
      const char* name = convert == &PngRowKernels::rgbaToArgb ? "reorder" : "premultiply";
      expectFormsAgree(scalar, vector, Guarded<uint32_t>(n, (shift + 2) % 4), [&](const PngRowKernels& k, auto& out) {
        (k.*convert)(rgba.data(), out.data(), width);
      }, describe(name, width, shift));
      expectFormsAgree(scalar, vector, inPlace, [&](const PngRowKernels& k, auto& px) {
        (k.*convert)(reinterpret_cast<const uint8_t*>(px.data()), px.data(), width);
      }, describe(name, width, shift) + ", in place");
    }
    Guarded<uint8_t> p0(n, shift), p1(n, (shift + 1) % 4), p2(n, (shift + 2) % 4), p3(n, (shift + 3) % 4);
    for (auto* plane : {&p0, &p1, &p2, &p3}) fillRandom(*plane, n, random);
    for (const bool fourth : {false, true})
      expectFormsAgree(scalar, vector, Guarded<uint8_t>(4 * n, shift), [&](const PngRowKernels& k, auto& out) {
        k.interleavePlanes(p0.data(), p1.data(), p2.data(), fourth ? p3.data() : nullptr, out.data(), width);
      }, describe(fourth ? "four planes" : "three planes", width, shift));
  });
}

// Other code premultiplies through Qt, so the reader's pictures must round exactly as it does.
TEST(PngRows, PremultiplicationRoundsAsQtDoes) {
  constexpr int count = 256 * 256;
  std::vector<uint8_t> rgba(size_t(count) * 4);
  for (size_t i = 0; i < size_t(count); ++i) {
    rgba[i * 4] = uint8_t(i), rgba[i * 4 + 1] = uint8_t(255 - i), rgba[i * 4 + 2] = uint8_t(i * 3);
    rgba[i * 4 + 3] = uint8_t(i >> 8);
  }
  for (const KernelForm form : {KernelForm::scalar, KernelForm::sse2}) {
    if (!kernelFormAvailable(form)) continue;
    std::vector<uint32_t> out(static_cast<size_t>(count));
    pngRowKernels(form).rgbaToPremultipliedArgb(rgba.data(), out.data(), count);
    for (size_t i = 0; i < size_t(count); ++i)
      ASSERT_EQ(out[i], qPremultiply(qRgba(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3])))
          << (form == KernelForm::scalar ? "scalar form, pixel " : "vector form, pixel ") << i;
  }
}

// The writer's swap to straight RGBA in every combination of its flags, over opaque, clear and
// translucent premultiplied pixels; its Paeth filter over whole rows and over stretches of one.
TEST(PngRows, WriterRowsMatchTheScalarForm) {
  requireVectorForm();
  const PngRowFilters& scalar = pngRowFilters(KernelForm::scalar);
  const PngRowFilters& vector = pngRowFilters(KernelForm::sse2);
  sweepWidths(41, [&](int width, size_t shift, QRandomGenerator& random) {
    const size_t n = size_t(width);
    Guarded<uint32_t> words(n, shift);
    for (size_t x = 0; x < n; ++x) {
      const quint32 kind = random.bounded(4);
      words[x] = premultipliedPixel(random, kind == 0 ? 0 : kind == 1 ? random.bounded(256) : 255);
    }
    for (const bool premultiplied : {false, true})
      for (const bool opaque : {false, true})
        expectFormsAgree(scalar, vector, Guarded<uint32_t>(n, (shift + 3) % 4), [&](const PngRowFilters& k, auto& out) {
          k.toStraightRgba(words.data(), width, premultiplied, opaque, out.data());
        }, describe(premultiplied ? "straight from premultiplied" : "straight", width, shift) +
               (opaque ? ", opaque" : ""));
    const size_t bytes = 4 * n;
    Guarded<uint8_t> cur(bytes, shift), up(bytes, (shift + 1) % 4);
    fillRandom(cur, bytes, random);
    fillRandom(up, bytes, random);
    const size_t begin = random.bounded(quint32(bytes)), end = begin + random.bounded(quint32(bytes - begin + 1));
    for (const auto& span : {std::pair{size_t(0), bytes}, std::pair{begin, end}})
      expectFormsAgree(scalar, vector, Guarded<uint8_t>(bytes, (shift + 2) % 4), [&](const PngRowFilters& k, auto& o) {
        k.paethSpan(cur.data(), up.data(), span.first, span.second, o.data());
      }, describe("Paeth", width, shift) + " over " + std::to_string(span.first) + ".." + std::to_string(span.second));
  });
}

}  // namespace
}  // namespace vantorel
