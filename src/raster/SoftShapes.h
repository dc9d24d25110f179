#pragma once
// Blurred coverage of shapes (soft discs, drop shadows), held on a reduced grid and drawn or
// blended in a colour. The shadow of a group is the blurred alpha of its parts, so translucent
// parts cast translucent shadows.
#include <memory>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QTransform>

#include "system/VectorState.h"

class QPainter;

namespace vantorel {

// The coverage of a shape blurred by a Gaussian, held at reduced resolution in device pixels and
// drawn in a colour. Prepared once, it can be drawn by several painters that share the device
// space it was made for (for example bands of one picture painted in parallel).
class SoftShape {
 public:
  SoftShape() = default;

  // shape and sigma are in the coordinates of a painter whose device transform is toDevice (the
  // blur is isotropic, so a rotated or scaled transform scales sigma by its mean scale). Only
  // what falls into visible (device pixels) is ever drawn.
  [[nodiscard]] static SoftShape make(const QPainterPath& shape, const QTransform& toDevice, double sigma,
                                      const QRect& visible);

  // A part of a group that casts a shadow, with its opacity: a translucent part casts a
  // translucent shadow.
  struct Caster {
    QPainterPath shape;
    double opacity = 1;
  };
  // The shadow of a group: the alpha of its parts composited source-over, in order, then blurred.
  // Unblurred (sigma under a quarter pixel) the parts are drawn one by one, so parts outside the
  // opaque ones should not overlap each other.
  [[nodiscard]] static SoftShape make(const std::vector<Caster>& group, const QTransform& toDevice, double sigma,
                                      const QRect& visible, int threads = 1);

  // Draws the layer in color (its opacity included) with source-over, wherever painter's current
  // device transform maps the layer's original coordinates. covered (a convex polygon in the
  // painter's device pixels now) may name what is painted over opaquely afterwards: it is skipped.
  void draw(QPainter& painter, const QColor& color, const QPolygonF& covered = {}) const;

  // Blends the layer in color source-over straight into target, whose top-left pixel is device
  // pixel origin of the space the layer was made for, skipping covered (a convex polygon in that
  // space, painted over opaquely afterwards). Into ARGB32_Premultiplied the result is dithered to
  // 8 bits; into RGBA64_Premultiplied it keeps 16. Other formats are left alone.
  void blend(QImage& target, QPoint origin, const QColor& color, const QPolygonF& covered = {}) const;

  [[nodiscard]] bool isEmpty() const { return sharp_.empty() && coverage_.empty(); }
  [[nodiscard]] QRect deviceRect() const { return deviceRect_; }

  // The layer's coverage at a device pixel (0..1), as draw() puts it down.
  [[nodiscard]] double coverageAt(int x, int y) const;

 private:
  // Horizontally interpolated reduced rows, reused by the factor_ device rows between them.
  struct RowScratch {
    RowScratch(int left, int right) : x0(left), x1(right) {}
    int x0, x1;
    int row = -1 << 30;
    std::vector<float> upper, lower;
  };
  // Reduced row j interpolated across device columns [x0, x1) into out; runs of columns that lie
  // wholly in [skip0, skip1) are left as they were.
  void horizontalRow(int j, int x0, int x1, float* out, int skip0 = 0, int skip1 = 0) const;
  [[nodiscard]] QImage tinted(const QColor& color) const;  // the reduced grid in color, cached
  [[nodiscard]] QImage tintedTile(const QColor& color) const;
  void fillRow(int y, RowScratch& scratch, float* out) const;

  QTransform toDevice_;
  std::vector<Caster> sharp_;  // a radius too small to matter is drawn as the plain shapes
  QRect deviceRect_;    // device pixels the blurred layer covers
  QPoint lowOrigin_;    // device position of the reduced grid's top-left corner
  int factor_ = 1;      // device pixels per reduced pixel
  int lowWidth_ = 0;
  int lowHeight_ = 0;
  std::vector<float> coverage_;  // reduced grid, row major

  // The grid tinted for the last colour drawn, shared by the painters of one picture's bands.
  struct TintCache;
  std::shared_ptr<TintCache> tint_;
};

// A filled disc of the given radius, blurred by sigma, centred at centre (painter coordinates).
void drawBlurredDisc(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma);

// The shadow of shape: shape filled with color, blurred by sigma and moved by offset, all in
// painter coordinates (the painter's transform applies to the whole shadow).
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double sigma, QPointF offset);

// The device pixels of painter's device, clipped to its clip when it has one.
[[nodiscard]] QRect paintedDeviceRect(const QPainter& painter);

// The soft shapes' row kernels, in each form (the same bytes either way).
struct SoftShapeKernels {
  // The shadow's blend of one row: premultiplied colour (levels, blue first) over count pixels of
  // ARGB32_Premultiplied by coverages in 0..1, dithered by column from device pixel (x, y), by the
  // pattern of that coarseness (0, 1 or 2).
  void (*shade)(quint32* px, const float* cover, int count, int x, int y, const float colour[4], int coarseness);
  // A run of a blurred layer's row between two cell centres: out[k] = a + d × t, t being device
  // pixel n + k's centre in cells (inv cells a pixel) past the cell centre at index cell.
  void (*coverageRun)(float a, float d, int n, int count, float inv, float cell, float* out);
};
[[nodiscard]] const SoftShapeKernels& softShapeKernels(KernelForm form = bestKernelForm());

}  // namespace vantorel
