// Every vector loop against its scalar twin, bit for bit, over random widths, start offsets and
// pixel data: the scale-up of reduced layers, the area scaler and resampler, the bilinear span loop and the
// PNG writer's Paeth filter. A difference in rounding or order between the two forms shows here
// as differing bytes, on whichever machine runs the scalar form.
#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>
#include <cstring>
#include <vector>

#include "raster/AreaScale.h"
#include "raster/BilinearSpans.h"
#include "raster/BoxSpans.h"
#include "codecs/PngEncoder.h"
#include "raster/ShapeCoverage.h"
#include "raster/SoftLayers.h"
#include "system/VectorState.h"

namespace vantorel {
namespace {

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

// Runs make once with the vector loops and once without, and compares what it returns.
template <typename Make>
void expectSameBothWays(Make make, const std::string& what) {
  setVectorKernels(true);
  const auto vector = make();
  setVectorKernels(false);
  const auto scalar = make();
  setVectorKernels(true);
  EXPECT_TRUE(vector == scalar) << what;
}

TEST(VectorKernels, ScaleUpRowsMatchTheirScalarForms) {
  QRandomGenerator random(11);
  for (int trial = 0; trial < 200; ++trial) {
    const int count = int(random.bounded(70)), offset = int(random.bounded(4)), lowWidth = 1 + int(random.bounded(30));
    std::vector<quint32> low(static_cast<size_t>(lowWidth)), upper(static_cast<size_t>(count + 4)), lower(static_cast<size_t>(count + 4));
    for (auto* v : {&low, &upper, &lower})
      for (quint32& px : *v) px = random.generate();
    std::vector<int> i0(static_cast<size_t>(count)), i1(static_cast<size_t>(count));
    std::vector<quint32> w(static_cast<size_t>(count));
    for (int x = 0; x < count; ++x) {
      i0[size_t(x)] = int(random.bounded(lowWidth));
      i1[size_t(x)] = int(random.bounded(lowWidth));
      w[size_t(x)] = random.bounded(257);
    }
    std::vector<quint32> a(static_cast<size_t>(count + 4)), b(static_cast<size_t>(count + 4));
    upscaleAcrossRow(low.data(), i0.data(), i1.data(), w.data(), count, a.data() + offset);
    upscaleAcrossRowScalar(low.data(), i0.data(), i1.data(), w.data(), count, b.data() + offset);
    EXPECT_EQ(a, b) << "across, " << count << " pixels";
    // 16-bit channels over the whole range, the extremes among them, where a signed lane or a
    // product's carry would go wrong first.
    std::vector<quint16> deepLow(size_t(lowWidth) * 4);
    for (quint16& c : deepLow) c = random.bounded(4) == 0 ? quint16(random.bounded(2) * 65535) : quint16(random.bounded(65536));
    std::vector<quint16> da(size_t(count + 4) * 4), db(da.size());
    upscaleAcrossDeepRow(deepLow.data(), i0.data(), i1.data(), w.data(), count, da.data() + 4 * offset);
    upscaleAcrossDeepRowScalar(deepLow.data(), i0.data(), i1.data(), w.data(), count, db.data() + 4 * offset);
    EXPECT_EQ(da, db) << "deep across, " << count << " pixels";
    std::vector<quint16> deepUpper(size_t(count + 4) * 4), deepLower(deepUpper.size());
    for (auto* v : {&deepUpper, &deepLower})
      for (quint16& c : *v) c = random.bounded(4) == 0 ? quint16(random.bounded(2) * 65535) : quint16(random.bounded(65536));
    float offsets[8];
    for (float& o : offsets) o = float(random.bounded(1.0));
    const float deepWeight = float(random.bounded(1.0));
    upscaleDeepBlendRow(deepUpper.data() + 4 * offset, deepLower.data(), deepWeight, offsets, offset, count, a.data());
    upscaleDeepBlendRowScalar(deepUpper.data() + 4 * offset, deepLower.data(), deepWeight, offsets, offset, count, b.data());
    EXPECT_EQ(a, b) << "deep blend, " << count << " pixels";
    const quint32 wy = random.bounded(257);
    upscaleBlendRows(upper.data() + offset, lower.data(), wy, count, a.data());
    upscaleBlendRowsScalar(upper.data() + offset, lower.data(), wy, count, b.data());
    EXPECT_EQ(a, b) << "blend, " << count << " pixels, weight " << wy;
  }
}

// The shadow's blend, over coverages that reach below 0 and above 1 as interpolation can, zeros
// among them, and colours of any opacity.
TEST(VectorKernels, ShadowBlendMatchesItsScalarForm) {
  QRandomGenerator random(19);
  for (int trial = 0; trial < 200; ++trial) {
    const int count = int(random.bounded(70)), offset = int(random.bounded(4)), x = int(random.bounded(16));
    std::vector<quint32> pixels(size_t(count + 4));
    for (quint32& px : pixels) {
      const quint32 a = random.bounded(256);
      px = (a << 24) | (random.bounded(a + 1) << 16) | (random.bounded(a + 1) << 8) | random.bounded(a + 1);
    }
    std::vector<float> cover(size_t(count + 4));
    for (float& k : cover) k = random.bounded(8) == 0 ? 0.0f : float(random.bounded(1.2) - 0.1);
    const float alpha = float(random.bounded(256));
    const float colour[4] = {float(random.bounded(alpha + 1)), float(random.bounded(alpha + 1)),
                             float(random.bounded(alpha + 1)), alpha};
    std::vector<quint32> vector = pixels, scalar = pixels;
    shadeRow(vector.data() + offset, cover.data() + offset, count, x, 0, colour, trial % 3);
    shadeRowScalar(scalar.data() + offset, cover.data() + offset, count, x, 0, colour, trial % 3);
    EXPECT_EQ(vector, scalar) << "trial " << trial;
  }
}

// Layers laid over a backdrop, with runs of clear and of opaque pixels (the vector loop's
// shortcuts) among translucent ones; both forms also agree with the coverage blend at full
// coverage, an independently written source-over.
TEST(VectorKernels, LayerOverMatchesItsScalarFormAndSourceOver) {
  QRandomGenerator random(23);
  auto premultiplied = [&](quint32 a) {
    return (a << 24) | (random.bounded(a + 1) << 16) | (random.bounded(a + 1) << 8) | random.bounded(a + 1);
  };
  for (int trial = 0; trial < 200; ++trial) {
    const int count = int(random.bounded(70)), offset = int(random.bounded(4));
    std::vector<quint32> src(size_t(count + 4)), dst(size_t(count + 4));
    const int kind = trial % 3;  // 0: any alpha; 1: mostly clear; 2: mostly opaque
    for (quint32& px : src) {
      const quint32 pick = random.bounded(4);
      px = premultiplied(kind == 1 && pick ? 0 : kind == 2 && pick ? 255 : random.bounded(256));
    }
    for (quint32& px : dst) px = premultiplied(random.bounded(256));
    std::vector<quint32> vector = dst, scalar = dst, oracle = dst;
    overRow(src.data(), vector.data() + offset, count);
    overRowScalar(src.data(), scalar.data() + offset, count);
    for (int x = 0; x < count; ++x) oracle[size_t(x + offset)] = coverageOver(src[size_t(x)], dst[size_t(x + offset)], 255);
    EXPECT_EQ(vector, scalar) << "trial " << trial;
    EXPECT_EQ(scalar, oracle) << "trial " << trial;
  }
}

// A blurred layer's row between cell centres, at every reduction and any start, with negative
// and large pixel indices (a layer's grid may start left of the picture).
TEST(VectorKernels, CoverageRunMatchesItsScalarForm) {
  QRandomGenerator random(23);
  for (int trial = 0; trial < 200; ++trial) {
    const int factor = 1 + int(random.bounded(24)), count = int(random.bounded(40));
    const int n = int(random.bounded(6000)) - 600;
    const float a = float(random.bounded(1.0)), d = float(random.bounded(2.0) - 1);
    const float inv = 1.0f / float(factor), cell = float((n + 0.5f) / factor - 0.5f);
    std::vector<float> vector(size_t(count) + 4, -1), scalar = vector;
    coverageRun(a, d, n, count, inv, cell, vector.data() + 1);
    coverageRunScalar(a, d, n, count, inv, cell, scalar.data() + 1);
    EXPECT_TRUE(std::memcmp(vector.data(), scalar.data(), vector.size() * sizeof(float)) == 0) << "trial " << trial;
  }
}

// One line of the separable blur, over lines with long flat runs (as shape masks have) and
// changes among them, so that windows are flat, straddle a change, or mix both in one vector.
TEST(VectorKernels, BlurLineMatchesItsScalarForm) {
  QRandomGenerator random(29);
  for (int trial = 0; trial < 200; ++trial) {
    const int r = 1 + int(random.bounded(20)), length = int(random.bounded(90));
    std::vector<float> k(size_t(2 * r + 1));
    for (float& v : k) v = float(random.bounded(0.2));
    std::vector<float> line(size_t(length + 2 * r));
    float value = 0;
    for (float& v : line) {
      if (random.bounded(6) == 0) value = random.bounded(3) == 0 ? float(random.bounded(1.0)) : float(random.bounded(2));
      v = value;
    }
    std::vector<int> runEnd(line.size());
    const int total = int(line.size());
    if (total > 0) runEnd.back() = total;
    for (int i = total - 2; i >= 0; --i) runEnd[size_t(i)] = line[size_t(i)] == line[size_t(i) + 1] ? runEnd[size_t(i) + 1] : i + 1;
    std::vector<float> vector(size_t(length) + 1, -1), scalar = vector;
    gaussianLine(line.data(), runEnd.data(), k.data(), r, length, vector.data());
    gaussianLineScalar(line.data(), runEnd.data(), k.data(), r, 0, length, scalar.data());
    EXPECT_TRUE(std::memcmp(vector.data(), scalar.data(), vector.size() * sizeof(float)) == 0) << "trial " << trial;
  }
}

// The material's saturation and white wash over premultiplied 16-bit pixels: empty, opaque and
// translucent ones, channels at their alpha, saturation that pushes colours past 0 and 1.
TEST(VectorKernels, SaturateAndWashMatchesItsScalarForm) {
  QRandomGenerator random(31);
  for (int trial = 0; trial < 200; ++trial) {
    const int count = int(random.bounded(40)), offset = int(random.bounded(3));
    std::vector<quint16> pixels(size_t(count + 3) * 4);
    for (size_t p = 0; p < pixels.size(); p += 4) {
      const int kind = int(random.bounded(4));
      const quint16 alpha = kind == 0 ? 0 : kind == 1 ? 65535 : quint16(1 + random.bounded(65535));
      for (int c = 0; c < 3; ++c) pixels[p + size_t(c)] = random.bounded(5) == 0 ? alpha : quint16(random.bounded(alpha + 1));
      pixels[p + 3] = alpha;
    }
    const float saturation = float(random.bounded(2.0)), white = float(random.bounded(1.0));
    std::vector<quint16> vector = pixels, scalar = pixels;
    saturateAndWashRow(vector.data() + 4 * offset, count, saturation, white);
    saturateAndWashRowScalar(scalar.data() + 4 * offset, count, saturation, white);
    EXPECT_EQ(vector, scalar) << "trial " << trial;
  }
}

TEST(VectorKernels, AreaScalerMatchesItsScalarForm) {
  QRandomGenerator random(12);
  for (int trial = 0; trial < 40; ++trial) {
    const int w = 1 + int(random.bounded(90)), h = 1 + int(random.bounded(40));
    const RandomImage source(random, w, h, int(random.bounded(4)), trial % 3 == 0);
    const QSize target(1 + int(random.bounded(w)), 1 + int(random.bounded(h)));
    const int pad = int(random.bounded(3));
    expectSameBothWays([&] { return areaScaled(source.image, target, pad).copy(); },
                       std::to_string(w) + "x" + std::to_string(h) + " to " + std::to_string(target.width()) + "x" +
                           std::to_string(target.height()));
    // The preview's resample at a fractional place, reducing or enlarging, over a region of any
    // width that may reach past the frame.
    const double k = 0.3 + random.bounded(2.0);
    const QRectF frame(random.bounded(5.0), random.bounded(5.0), (w + 2 * pad) * k, (h + 2 * pad) * k);
    const QRect region(int(random.bounded(4)), int(random.bounded(4)), 1 + int(random.bounded(int(frame.width()) + 2)),
                       1 + int(random.bounded(int(frame.height()) + 2)));
    expectSameBothWays([&] { return resampledRegion(source.image, frame, region, pad).copy(); },
                       std::to_string(w) + "x" + std::to_string(h) + " resampled by " + std::to_string(k));
  }
}

// Draws random screenshots, turned, scaled and moved so that runs both stay inside the image and
// reach past its edge, through one span loop with and without its vector path.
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
        [&] {
          QImage target = backdrop.image.copy();
          draw(target, origin, source.image, toDevice, spans);
          return target;
        },
        "trial " + std::to_string(trial));
  }
}

TEST(VectorKernels, BilinearSpansMatchTheirScalarForm) {
  expectSpanLoopSameBothWays(13, 4, 60, 40, 0.6, 1.2, [](auto&... args) { drawBilinearSpans(args...); });
}

// The box loop's vector path takes boxes of up to two image pixels with every tap inside the
// image; scales from 0.34 to 1.6 give it both, and boxes of up to three pixels that only the
// plain loop draws. Its screenshots are mostly larger than the target.
TEST(VectorKernels, BoxFilteredSpansMatchTheirScalarForm) {
  expectSpanLoopSameBothWays(17, 8, 140, 100, 0.34, 1.26, [](auto&... args) { drawBoxFilteredSpans(args...); });
}

TEST(VectorKernels, PngBytesDoNotDependOnTheVectorLoops) {
  QRandomGenerator random(14);
  for (const int w : {1, 3, 4, 5, 17, 33}) {
    const RandomImage source(random, w, 9, int(random.bounded(4)), w % 2 == 1);
    expectSameBothWays([&] { return encodePng(source.image, 1); }, std::to_string(w) + " wide");
  }
}

}  // namespace
}  // namespace vantorel
