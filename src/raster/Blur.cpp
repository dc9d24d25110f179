#include "raster/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/ReducedGrid_p.h"
#include "system/Workers.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {
namespace {

std::vector<float> gaussianKernel(double sigma) {
  const int radius = std::max(1, int(std::ceil(4 * sigma)));
  std::vector<float> k(size_t(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-0.5 * i * i / (sigma * sigma));
    k[size_t(i + radius)] = float(v);
    sum += v;
  }
  for (float& v : k) v = float(v / sum);
  return k;
}


// The plain form, for outputs [from, length).
void gaussianLineFrom(const float* line, const int* runEnd, const float* k, int r, int from, int length, float* out) {
  for (int i = from; i < length; ++i) {
    const float* src = line + i;
    if (runEnd[i] > i + 2 * r) {
      out[i] = src[0];
      continue;
    }
    float acc = 0;
    for (int t = 0; t <= 2 * r; ++t) acc += src[t] * k[t];
    out[i] = acc;
  }
}

void gaussianLineScalar(const float* line, const int* runEnd, const float* k, int r, int length, float* out) {
  gaussianLineFrom(line, runEnd, k, r, 0, length, out);
}

#ifdef __SSE2__
void gaussianLineSse2(const float* line, const int* runEnd, const float* k, int r, int length, float* out) {
  int i = 0;
  // Four outputs at a time, each lane summing its taps in the scalar form's order; lanes whose
  // window is flat keep their value, as there.
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  for (; i + 4 <= length; i += 4) {
    const __m128 own = _mm_loadu_ps(line + i);
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(runEnd + i));
    const __m128 flat =
        _mm_castsi128_ps(_mm_cmpgt_epi32(ends, _mm_add_epi32(_mm_set1_epi32(i + 2 * r), lane)));
    if (_mm_movemask_ps(flat) == 0xf) {
      _mm_storeu_ps(out + i, own);
      continue;
    }
    __m128 acc = _mm_setzero_ps();
    for (int t = 0; t <= 2 * r; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(line + i + t), _mm_set1_ps(k[t])));
    _mm_storeu_ps(out + i, _mm_or_ps(_mm_and_ps(flat, own), _mm_andnot_ps(flat, acc)));
  }
  gaussianLineFrom(line, runEnd, k, r, i, length, out);
}
#endif

}  // namespace

const BlurKernels& blurKernels(KernelForm form) {
  static constexpr KernelTables<BlurKernels> tables{
      {gaussianLineScalar},
      VANTOREL_SSE2_TABLE({gaussianLineSse2})};
  return tables[form];
}

void blurPlane(std::vector<float>& plane, int w, int h, double sigma, BlurEdges edges, int threads) {
  if (!(sigma > 0) || w <= 0 || h <= 0) return;
  const std::vector<float> k = gaussianKernel(sigma);
  const int r = int(k.size() / 2);
  const bool extend = edges == BlurEdges::extend;
  const BlurKernels& kernels = blurKernels();
  auto pass = [&](int count, int length, auto index) {
    forEachBand(count, 32, std::max(1, threads), [&](int first, int last) {
      std::vector<float> line(size_t(length + 2 * r));
      std::vector<int> runEnd(line.size());
      std::vector<float> blurred(static_cast<size_t>(length));
      clearUpperVectorState();
      for (int n = first; n < last; ++n) {
        for (int i = 0; i < length + 2 * r; ++i) {
          int j = i - r;
          if (j < 0 || j >= length) {
            if (!extend) {
              line[size_t(i)] = 0;
              continue;
            }
            j = std::clamp(j, 0, length - 1);
          }
          line[size_t(i)] = plane[index(n, j)];
        }
        // Masks of shapes are mostly flat (0 far outside, 1 deep inside): where the whole window
        // holds one value the blur leaves it as it is, so only windows that straddle a change are
        // summed. runEnd[i] is where the run of equal values starting at i ends.
        const int total = length + 2 * r;
        runEnd[size_t(total - 1)] = total;
        for (int i = total - 2; i >= 0; --i)
          runEnd[size_t(i)] = line[size_t(i)] == line[size_t(i) + 1] ? runEnd[size_t(i) + 1] : i + 1;
        kernels.line(line.data(), runEnd.data(), k.data(), r, length, blurred.data());
        for (int i = 0; i < length; ++i) plane[index(n, i)] = blurred[size_t(i)];
      }
    });
  };
  pass(h, w, [w](int row, int x) { return size_t(row) * size_t(w) + size_t(x); });
  pass(w, h, [w](int col, int y) { return size_t(y) * size_t(w) + size_t(col); });
}

namespace {

// Both depths of the blur: the picture averaged onto a grid f times coarser, each of its four
// planes blurred there, and the grid scaled back up bilinearly. sum(y, x0, x1, cell) adds row y's
// pixels [x0, x1) to one cell's four plane sums, in order; put(y, x, c) stores one output pixel
// from its four plane values, rounded and clamped to 0..top.
// Every stage shares its rows (or planes) out over threads; each cell, line and pixel is still
// computed by one hand in the same order, so no value depends on the thread count.
template <typename Sum, typename Put>
void blurOnReducedGrid(int w, int h, double sigma, BlurEdges edges, int top, int threads, const Sum& sum,
                       const Put& put) {
  const int f = reductionFactor(sigma);
  const int lw = (w + f - 1) / f, lh = (h + f - 1) / f;
  std::vector<float> planes[4];
  for (auto& p : planes) p.assign(size_t(lw) * size_t(lh), 0.0f);
  // A cell cut by the image edge averages what it holds when the edge repeats, and counts the
  // missing part as transparent otherwise.
  const float full = float(f * f);
  forEachBand(lh, 8, threads, [&](int j0, int j1) {
    std::vector<float> counts(static_cast<size_t>(lw));
    for (int j = j0; j < j1; ++j) {
      const size_t base = size_t(j) * size_t(lw);
      std::fill(counts.begin(), counts.end(), 0.0f);
      for (int y = j * f; y < std::min(h, (j + 1) * f); ++y) {
        for (int i = 0; i < lw; ++i) {
          const int x0 = i * f, x1 = std::min(w, x0 + f);
          float cell[4] = {planes[0][base + size_t(i)], planes[1][base + size_t(i)], planes[2][base + size_t(i)],
                           planes[3][base + size_t(i)]};
          sum(y, x0, x1, cell);
          for (int c = 0; c < 4; ++c) planes[c][base + size_t(i)] = cell[c];
          counts[size_t(i)] += float(x1 - x0);
        }
      }
      for (size_t i = 0; i < size_t(lw); ++i) {
        const float n = edges == BlurEdges::extend ? counts[i] : full;
        for (auto& p : planes) p[base + i] /= n;
      }
    }
  });
  const double sl = reducedSigma(sigma, f);
  parallelFor(4, threads, [&](int k) { blurPlane(planes[k], lw, lh, sl, edges, std::max(1, threads / 4)); });

  std::vector<Tap> xs(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) xs[size_t(x)] = tapFor(x, 0, f, lw);
  forEachBand(h, 16, threads, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const Tap ty = tapFor(y, 0, f, lh);
      const size_t r0 = size_t(ty.i0) * size_t(lw), r1 = size_t(ty.i1) * size_t(lw);
      for (int x = 0; x < w; ++x) {
        const Tap& tx = xs[size_t(x)];
        int c[4];
        for (int k = 0; k < 4; ++k) {
          const std::vector<float>& p = planes[k];
          const float upper = p[r0 + size_t(tx.i0)] + (p[r0 + size_t(tx.i1)] - p[r0 + size_t(tx.i0)]) * tx.w;
          const float lower = p[r1 + size_t(tx.i0)] + (p[r1 + size_t(tx.i1)] - p[r1 + size_t(tx.i0)]) * tx.w;
          c[k] = std::clamp(int(upper + (lower - upper) * ty.w + 0.5f), 0, top);
        }
        put(y, x, c);
      }
    }
  });
}

// The same blur at 16 bits a channel, for layers that are dithered down later.
QImage gaussianBlurredDeep(const QImage& src, double sigma, BlurEdges edges, int threads) {
  QImage out(src.width(), src.height(), QImage::Format_RGBA64_Premultiplied);
  if (out.isNull()) return out;
  // Planes: red, green, blue, alpha, as the pixels hold them.
  blurOnReducedGrid(
      src.width(), src.height(), sigma, edges, 65535, threads,
      [&](int y, int x0, int x1, float* cell) {
        const quint16* row = reinterpret_cast<const quint16*>(src.constScanLine(y));
        for (int x = x0; x < x1; ++x)
          for (int c = 0; c < 4; ++c) cell[c] += float(row[4 * x + c]);
      },
      [bits = out.bits(), bpl = out.bytesPerLine()](int y, int x, const int* c) {
        quint16* px = reinterpret_cast<quint16*>(bits + y * bpl) + 4 * x;
        for (int k = 0; k < 3; ++k) px[k] = quint16(std::min(c[k], c[3]));
        px[3] = quint16(c[3]);
      });
  out.setDevicePixelRatio(src.devicePixelRatio());
  return out;
}

}  // namespace

QImage gaussianBlurred(const QImage& image, double sigma, BlurEdges edges, int threads) {
  if (image.isNull() || !(sigma > 0)) return image;
  threads = std::clamp(threads, 1, 64);
  if (image.format() == QImage::Format_RGBA64_Premultiplied) return gaussianBlurredDeep(image, sigma, edges, threads);
  const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out(src.width(), src.height(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  // Planes: alpha, red, green, blue.
  blurOnReducedGrid(
      src.width(), src.height(), sigma, edges, 255, threads,
      [&](int y, int x0, int x1, float* cell) {
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = x0; x < x1; ++x) {
          const QRgb p = row[x];
          cell[0] += float(qAlpha(p));
          cell[1] += float(qRed(p));
          cell[2] += float(qGreen(p));
          cell[3] += float(qBlue(p));
        }
      },
      [bits = out.bits(), bpl = out.bytesPerLine()](int y, int x, const int* c) {
        reinterpret_cast<QRgb*>(bits + y * bpl)[x] = qRgba(std::min(c[1], c[0]), std::min(c[2], c[0]), std::min(c[3], c[0]), c[0]);
      });
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

}  // namespace vantorel
