#pragma once
// A filled outline's exact antialiased coverage in device pixels, rasterised once per picture and
// then read by rows: the picture's bands blend through it with their own loops instead of each
// band handing the same outline to a painter again.
#include <algorithm>
#include <vector>

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRgb>

namespace vantorel {

class ShapeCoverage {
 public:
  ShapeCoverage() = default;

  // outline in device pixels, filled by the non-zero rule (its curves are followed closely); each
  // pixel's coverage is the pixel's area inside it, to 1/255. Only pixels inside visible are kept.
  // threads > 1 shares the rows out; the coverage does not depend on it.
  [[nodiscard]] static ShapeCoverage make(const QPainterPath& outline, const QRect& visible, int threads = 1);

  // Pixels [x0, x1) of one row that the shape covers: all with coverage `constant` (1..255) when
  // cover is null, else pixel x has cover[x - x0].
  struct Run {
    int x0, x1;
    int constant;
    const uchar* cover;
    int at(int x) const { return cover ? cover[x - x0] : constant; }
  };
  // The runs of device row y, left to right, cut to [from, to); what they leave out has none.
  template <typename Visit>
  void forEachRun(int y, int from, int to, Visit&& visit) const {
    if (y < bounds_.top() || y > bounds_.bottom()) return;
    const Stripe& stripe = stripes_[size_t((y - bounds_.top()) / stripeRows)];
    const auto [first, last] = stripe.rows[size_t((y - bounds_.top()) % stripeRows)];
    const uchar* bytes = stripe.bytes.data();
    for (int i = first; i < last; ++i) {
      const Stored& s = stripe.runs[size_t(i)];
      const int a = std::max(s.x0, from), b = std::min(s.x1, to);
      if (a >= b) continue;
      visit(Run{a, b, s.constant, s.constant >= 0 ? nullptr : bytes + s.offset + (a - s.x0)});
    }
  }

  // Blends premultiplied colour, scaled by each pixel's coverage, source-over into target
  // (ARGB32_Premultiplied), whose top-left pixel is device pixel origin.
  void blend(QImage& target, QPoint origin, QRgb premultipliedColour) const;
  // Keeps target only inside the shape: every pixel scaled by its coverage, cleared outside.
  void clip(QImage& target, QPoint origin) const;
  // clip, and then what it leaves partly or wholly clear put over the opaque colour backdrop, as
  // a painter filling backdrop and drawing the clipped picture over it gives; the shape's
  // covered pixels stay as they are, so they must be opaque already.
  void clipOver(QImage& target, QPoint origin, QRgb backdrop) const;

  // The coverage of a device pixel, 0..1.
  [[nodiscard]] double coverageAt(int x, int y) const;
  [[nodiscard]] bool isEmpty() const { return stripes_.empty(); }
  [[nodiscard]] QRect bounds() const { return bounds_; }

 private:
  static constexpr int stripeRows = 64;  // rows rasterised together, and sharing one store of bytes
  struct Stored {
    int x0, x1;
    int constant;  // -1: per pixel, from its stripe's bytes at offset
    int offset;
  };
  QRect bounds_;
  // Each stripe's runs in one list, each row naming its part of it: a few allocations per stripe
  // rather than one per row.
  struct Stripe {
    std::vector<std::pair<int, int>> rows;  // [first, last) of runs, per row of the stripe
    std::vector<Stored> runs;
    std::vector<uchar> bytes;
  };
  std::vector<Stripe> stripes_;
};

// Premultiplied src, scaled by coverage k (0..255), blended source-over onto dst; each product
// rounded as (v × k + 127) / 255.
inline quint32 coverageOver(quint32 src, quint32 dst, quint32 k) {
  auto scaled = [](quint32 v, quint32 w) { return (v * w + 127) / 255; };
  const quint32 sa = scaled(src >> 24, k), ia = 255 - sa;
  const quint32 r = scaled((src >> 16) & 0xff, k) + scaled((dst >> 16) & 0xff, ia);
  const quint32 g = scaled((src >> 8) & 0xff, k) + scaled((dst >> 8) & 0xff, ia);
  const quint32 b = scaled(src & 0xff, k) + scaled(dst & 0xff, ia);
  return ((sa + scaled(dst >> 24, ia)) << 24) | (r << 16) | (g << 8) | b;
}

// x × a / 255 per channel of x, rounded as Qt's raster blend rounds, so the pixels match its own.
inline QRgb byteMul(QRgb x, uint a) {
  quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffull) * a;
  t = (t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8;
  t &= 0x00ff00ff00ff00ffull;
  return QRgb(t) | QRgb(t >> 24);
}

// Source-over of premultiplied s on the opaque d, as Qt's raster painter rounds it.
inline QRgb overOpaque(QRgb s, QRgb d) {
  if (s >= 0xff000000u) return s;
  if (s == 0) return d;
  return s + byteMul(d, qAlpha(~s));
}

}  // namespace vantorel
