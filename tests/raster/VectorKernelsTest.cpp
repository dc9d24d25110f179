// Every vector kernel against its plain reference form, bit for bit. The row kernels run over
// every width from 1 to 111 (the vector loops' bodies and all their tails), from starts off any
// alignment, between guard elements that must stay untouched; the image-level loops (the area
// scaler and resampler, the span loops) over random sizes, transforms and pixels; the PNG writer's
// rows by an exact round trip through Qt's reader. A difference in rounding or order between two
// forms shows here as differing bytes.
#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>
#include <optional>
#include <string>
#include <vector>

#include "codecs/PngEncoder.h"
#include "raster/AreaScale.h"
#include "raster/BilinearSpans.h"
#include "raster/Blur.h"
#include "raster/BoxSpans.h"
#include "raster/PixelRows.h"
#include "raster/ScaleUp.h"
#include "raster/ShapeCoverage.h"
#include "raster/SoftShapes.h"
#include "system/VectorState.h"
#include "tests/support/KernelForms.h"

namespace vantorel {
namespace {

TEST(VectorKernels, ScaleUpRowsMatchTheirScalarForms) {
  requireVectorForm();
  const ScaleUpKernels& scalar = scaleUpKernels(KernelForm::scalar);
  const ScaleUpKernels& vector = scaleUpKernels(KernelForm::sse2);
  sweepWidths(11, [&](int width, size_t shift, QRandomGenerator& random) {
    const size_t n = size_t(width);
    const int lowWidth = 1 + int(random.bounded(30));
    Guarded<quint32> low(size_t(lowWidth), shift), upper(n, shift), lower(n, (shift + 1) % 4);
    for (int i = 0; i < lowWidth; ++i) low[size_t(i)] = random.generate();
    for (size_t i = 0; i < n; ++i) {
      upper[i] = random.generate();
      lower[i] = random.generate();
    }
    std::vector<int> i0(n), i1(n);
    std::vector<quint32> w(n);
    for (size_t x = 0; x < n; ++x) {
      i0[x] = int(random.bounded(lowWidth));
      i1[x] = int(random.bounded(lowWidth));
      w[x] = random.bounded(257);
    }
    expectFormsAgree(scalar, vector, Guarded<quint32>(n, shift), [&](const ScaleUpKernels& k, Guarded<quint32>& out) {
      k.across(low.data(), i0.data(), i1.data(), w.data(), width, out.data());
    }, describe("across", width, shift));
    const quint32 wy = random.bounded(257);
    expectFormsAgree(scalar, vector, Guarded<quint32>(n, shift), [&](const ScaleUpKernels& k, Guarded<quint32>& out) {
      k.blendRows(upper.data(), lower.data(), wy, width, out.data());
    }, describe("blend", width, shift));
    // 16-bit channels over the whole range, the extremes among them, where a signed lane or a
    // product's carry would go wrong first.
    auto deepWord = [&] { return random.bounded(4) == 0 ? quint16(random.bounded(2) * 65535) : quint16(random.bounded(65536)); };
    Guarded<quint16> deepLow(size_t(lowWidth) * 4, shift), deepUpper(4 * n, shift), deepLower(4 * n, 4 - shift);
    for (size_t i = 0; i < size_t(lowWidth) * 4; ++i) deepLow[i] = deepWord();
    for (size_t i = 0; i < 4 * n; ++i) {
      deepUpper[i] = deepWord();
      deepLower[i] = deepWord();
    }
    expectFormsAgree(scalar, vector, Guarded<quint16>(4 * n, shift), [&](const ScaleUpKernels& k, Guarded<quint16>& out) {
      k.acrossDeep(deepLow.data(), i0.data(), i1.data(), w.data(), width, out.data());
    }, describe("deep across", width, shift));
    float offsets[8];
    for (float& o : offsets) o = float(random.bounded(1.0));
    const float deepWeight = float(random.bounded(1.0));
    const int column = int(random.bounded(16));
    expectFormsAgree(scalar, vector, Guarded<quint32>(n, shift), [&](const ScaleUpKernels& k, Guarded<quint32>& out) {
      k.deepBlend(deepUpper.data(), deepLower.data(), deepWeight, offsets, column, width, out.data());
    }, describe("deep blend", width, shift));
  });
}

// The shadow's blend, over coverages that reach below 0 and above 1 as interpolation can, zeros
// among them, colours of any opacity and every dither pattern; and the coverage runs it reads,
// at every reduction, with negative and large pixel indices (a layer's grid may start left of the
// picture).
TEST(VectorKernels, SoftShapeRowsMatchTheirScalarForms) {
  requireVectorForm();
  const SoftShapeKernels& scalar = softShapeKernels(KernelForm::scalar);
  const SoftShapeKernels& vector = softShapeKernels(KernelForm::sse2);
  sweepWidths(19, [&](int width, size_t shift, QRandomGenerator& random) {
    const size_t n = size_t(width);
    Guarded<quint32> pixels(n, shift);
    Guarded<float> cover(n, 3 - shift);
    for (size_t i = 0; i < n; ++i) {
      pixels[i] = premultipliedPixel(random, random.bounded(256));
      cover[i] = random.bounded(8) == 0 ? 0.0f : float(random.bounded(1.2) - 0.1);
    }
    const float alpha = float(random.bounded(256));
    const float colour[4] = {float(random.bounded(alpha + 1)), float(random.bounded(alpha + 1)),
                             float(random.bounded(alpha + 1)), alpha};
    const int x = int(random.bounded(16)) - 4, y = int(random.bounded(16)), coarseness = width % 3;
    expectFormsAgree(scalar, vector, pixels, [&](const SoftShapeKernels& k, Guarded<quint32>& px) {
      k.shade(px.data(), cover.data(), width, x, y, colour, coarseness);
    }, describe("shade", width, shift));

    const int factor = 1 + int(random.bounded(24)), start = int(random.bounded(6000)) - 600;
    const float a = float(random.bounded(1.0)), d = float(random.bounded(2.0) - 1);
    const float inv = 1.0f / float(factor), cell = float((start + 0.5f) / factor - 0.5f);
    expectFormsAgree(scalar, vector, Guarded<float>(n, shift), [&](const SoftShapeKernels& k, Guarded<float>& out) {
      k.coverageRun(a, d, start, width, inv, cell, out.data());
    }, describe("coverage run", width, shift));
  });
}

// Layers laid over a backdrop, with runs of clear and of opaque pixels (the vector loop's
// shortcuts) among translucent ones, also against the coverage blend at full coverage, an
// independently written source-over; and the material's saturation and white wash over
// premultiplied 16-bit pixels: empty, opaque and translucent ones, channels at their alpha,
// saturation that pushes colours past 0 and 1.
TEST(VectorKernels, PixelRowsMatchTheirScalarForms) {
  requireVectorForm();
  const PixelRowKernels& scalar = pixelRowKernels(KernelForm::scalar);
  const PixelRowKernels& vector = pixelRowKernels(KernelForm::sse2);
  sweepWidths(23, [&](int width, size_t shift, QRandomGenerator& random) {
    const size_t n = size_t(width);
    Guarded<quint32> src(n, (shift + 2) % 4), dst(n, shift);
    const int kind = width % 3;  // 0: any alpha; 1: mostly clear; 2: mostly opaque
    for (size_t i = 0; i < n; ++i) {
      const quint32 pick = random.bounded(4);
      src[i] = premultipliedPixel(random, kind == 1 && pick ? 0 : kind == 2 && pick ? 255 : random.bounded(256));
      dst[i] = premultipliedPixel(random, random.bounded(256));
    }
    Guarded<quint32> oracle = dst;
    for (size_t i = 0; i < n; ++i) oracle[i] = coverageOver(src[i], dst[i], 255);
    expectFormsAgree(scalar, vector, dst, [&](const PixelRowKernels& k, Guarded<quint32>& out) {
      k.over(src.data(), out.data(), width);
      EXPECT_TRUE(out.sameAs(oracle)) << describe("over against source-over", width, shift);
    }, describe("over", width, shift));

    Guarded<quint16> rgba(4 * n, shift);
    for (size_t p = 0; p < 4 * n; p += 4) {
      const int pick = int(random.bounded(4));
      const quint16 a = pick == 0 ? 0 : pick == 1 ? 65535 : quint16(1 + random.bounded(65535));
      for (size_t c = 0; c < 3; ++c) rgba[p + c] = random.bounded(5) == 0 ? a : quint16(random.bounded(a + 1));
      rgba[p + 3] = a;
    }
    const float saturation = float(random.bounded(2.0)), white = float(random.bounded(1.0));
    expectFormsAgree(scalar, vector, rgba, [&](const PixelRowKernels& k, Guarded<quint16>& px) {
      k.saturateAndWash(px.data(), width, saturation, white);
    }, describe("saturate and wash", width, shift));
  });
}

// One line of the separable blur, over lines with long flat runs (as shape masks have) and
// changes among them, so that windows are flat, straddle a change, or mix both in one vector.
TEST(VectorKernels, BlurLineMatchesItsScalarForm) {
  requireVectorForm();
  const BlurKernels& scalar = blurKernels(KernelForm::scalar);
  const BlurKernels& vector = blurKernels(KernelForm::sse2);
  sweepWidths(29, [&](int width, size_t shift, QRandomGenerator& random) {
    const int r = 1 + int(random.bounded(20));
    std::vector<float> k(size_t(2 * r + 1));
    for (float& v : k) v = float(random.bounded(0.2));
    const size_t total = size_t(width + 2 * r);
    Guarded<float> line(total, shift);
    Guarded<int> runEnd(total, 3 - shift);
    float value = 0;
    for (size_t i = 0; i < total; ++i) {
      if (random.bounded(6) == 0) value = random.bounded(3) == 0 ? float(random.bounded(1.0)) : float(random.bounded(2));
      line[i] = value;
    }
    runEnd[total - 1] = int(total);
    for (size_t i = total - 1; i-- > 0;) runEnd[i] = line[i] == line[i + 1] ? runEnd[i + 1] : int(i) + 1;
    expectFormsAgree(scalar, vector, Guarded<float>(size_t(width), shift), [&](const BlurKernels& b, Guarded<float>& out) {
      b.line(line.data(), runEnd.data(), k.data(), r, width, out.data());
    }, describe("blur line", width, shift));
  });
}

// Premultiplied pixels with random alpha (or opaque), inside a buffer that starts off any
// alignment by offset pixels.
struct RandomImage {
  std::vector<quint32> storage;
  QImage image;
  RandomImage(QRandomGenerator& random, int w, int h, int offset, bool opaque) : storage(size_t(w + 3) * size_t(h) + 8) {
    for (quint32& px : storage) {
      const quint32 a = opaque ? 255 : random.bounded(256);
      auto channel = [&] { return a == 0 ? 0u : quint32(random.bounded(int(a) + 1)); };
      px = (a << 24) | (channel() << 16) | (channel() << 8) | channel();
    }
    image = QImage(reinterpret_cast<uchar*>(storage.data() + offset), w, h, (w + 3) * 4,
                   opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  }
};

// Runs make in each form and compares what it returns.
template <typename Make>
void expectSameBothWays(Make make, const std::string& what) {
  EXPECT_TRUE(make(KernelForm::scalar) == make(KernelForm::sse2)) << what;
}

TEST(VectorKernels, AreaScalerMatchesItsScalarForm) {
  requireVectorForm();
  QRandomGenerator random(12);
  for (int trial = 0; trial < 40; ++trial) {
    const int w = 1 + int(random.bounded(90)), h = 1 + int(random.bounded(40));
    const RandomImage source(random, w, h, int(random.bounded(4)), trial % 3 == 0);
    const QSize target(1 + int(random.bounded(w)), 1 + int(random.bounded(h)));
    const int pad = int(random.bounded(3));
    expectSameBothWays([&](KernelForm form) { return areaScaled(source.image, target, pad, 1, form); },
                       std::to_string(w) + "x" + std::to_string(h) + " to " + std::to_string(target.width()) + "x" +
                           std::to_string(target.height()));
    // The preview's resample at a fractional place, reducing or enlarging, over a region of any
    // width that may reach past the frame.
    const double k = 0.3 + random.bounded(2.0);
    const QRectF frame(random.bounded(5.0), random.bounded(5.0), (w + 2 * pad) * k, (h + 2 * pad) * k);
    const QRect region(int(random.bounded(4)), int(random.bounded(4)), 1 + int(random.bounded(int(frame.width()) + 2)),
                       1 + int(random.bounded(int(frame.height()) + 2)));
    expectSameBothWays([&](KernelForm form) { return resampledRegion(source.image, frame, region, pad, form); },
                       std::to_string(w) + "x" + std::to_string(h) + " resampled by " + std::to_string(k));
  }
}

// Draws random screenshots, turned, scaled and moved so that runs both stay inside the image and
// reach past its edge, through one span loop in both forms.
template <typename Draw>
void expectSpanLoopSameBothWays(quint32 seed, int minSide, int widthRange, int heightRange, double minScale,
                                double scaleRange, const Draw& draw) {
  QRandomGenerator random(seed);
  for (int trial = 0; trial < 60; ++trial) {
    const int w = minSide + int(random.bounded(widthRange)), h = minSide + int(random.bounded(heightRange));
    const RandomImage source(random, w, h, int(random.bounded(4)), trial % 2 == 0);
    const RandomImage backdrop(random, 80, 60, 0, false);
    const QTransform toDevice = QTransform::fromTranslate(-w / 2.0, -h / 2.0) *
                                QTransform().rotate(random.bounded(40.0) - 20) *
                                QTransform::fromScale(minScale + random.bounded(scaleRange), minScale + random.bounded(scaleRange)) *
                                QTransform::fromTranslate(40 + random.bounded(8.0), 30 + random.bounded(8.0));
    std::vector<InteriorBand> spans;
    for (int y = 0; y < 60; y += 3) {
      const int x0 = int(random.bounded(40));
      spans.push_back({y, 3, x0, x0 + int(random.bounded(41))});
    }
    const QPoint origin(int(random.bounded(3)), 0);
    expectSameBothWays(
        [&](KernelForm form) {
          QImage target = backdrop.image.copy();
          draw(target, origin, source.image, toDevice, spans, form);
          return target;
        },
        "trial " + std::to_string(trial));
  }
}

TEST(VectorKernels, BilinearSpansMatchTheirScalarForm) {
  requireVectorForm();
  expectSpanLoopSameBothWays(13, 4, 60, 40, 0.6, 1.2, [](auto&&... args) { drawBilinearSpans(args...); });
}

// The box loop's vector path takes boxes of up to two image pixels with every tap inside the
// image; scales from 0.34 to 1.6 give it both, and boxes of up to three pixels that only the
// plain loop draws. Its screenshots are mostly larger than the target.
TEST(VectorKernels, BoxFilteredSpansMatchTheirScalarForm) {
  requireVectorForm();
  expectSpanLoopSameBothWays(17, 8, 140, 100, 0.34, 1.26, [](auto&&... args) { drawBoxFilteredSpans(args...); });
}

// The writer's rows (the swap to straight RGBA and the Paeth filter) take their vector form here;
// Qt's reader, written independently, must give back exactly the opaque pixels they were given,
// at widths on both sides of every vector step.
TEST(VectorKernels, PngRowsRoundTripExactly) {
  QRandomGenerator random(14);
  for (const int w : {1, 3, 4, 5, 7, 8, 17, 33, 64, 111}) {
    QImage source(w, 9, w % 2 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
      auto* row = reinterpret_cast<quint32*>(source.scanLine(y));
      // Smooth runs with noise in them, so that every filter wins somewhere.
      for (int x = 0; x < w; ++x) row[x] = 0xff000000u | (random.bounded(3) ? quint32(x * 0x030201) : random.generate());
    }
    const std::optional<QByteArray> png = encodePng(source, 1);
    ASSERT_TRUE(png.has_value());
    const QImage decoded = QImage::fromData(*png).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(decoded, source.convertToFormat(QImage::Format_ARGB32)) << w << " wide";
  }
}

}  // namespace
}  // namespace vantorel
