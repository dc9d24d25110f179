#pragma once
// Soft, blurred layers: Gaussian blur (standard deviation = the radius), blurred discs and drop
// shadows. Large radii are never blurred at full resolution: the layer is built at a reduced
// resolution where the kernel is a few pixels wide and scaled up bilinearly, which stays within
// 2/255 of the exact Gaussian because a blurred layer has no detail finer than its radius.
#include <memory>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRegion>
#include <QTransform>

class QPainter;

namespace vantorel {

// What a blur sees beyond the image's edges.
enum class BlurEdges {
  transparent,  // nothing: content fades out towards the edges
  extend,       // the edge pixels repeat: a backdrop stays opaque up to its edges
};

// A copy of a premultiplied image blurred by a Gaussian of standard deviation sigma pixels, its
// work shared out over up to threads threads (the pixels do not depend on how many).
[[nodiscard]] QImage gaussianBlurred(const QImage& image, double sigma, BlurEdges edges = BlurEdges::transparent,
                                     int threads = 1);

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

// Fills out (premultiplied ARGB32) by bilinear scale-up of low, whose pixel (i, j) covers device
// pixels [i, i + 1) × [j, j + 1) × factor; out's top-left pixel is device pixel outOrigin. Edge
// pixels repeat.
void upscaleBilinear(const QImage& low, int factor, QImage& out, QPoint outOrigin);

// The same scale-up in two passes, for painting only the parts of each row that show: every
// reduced row interpolated across device columns [x0, x1) once, then any device row blended from
// the two it lies between. A low image of 16 bits a channel (RGBA64_Premultiplied) keeps that
// precision up to the last step and is dithered to 8 bits at each device pixel. Prepared once, it serves many frames and bands (const, so bands may
// read it in parallel).
class UpscaleAcross {
 public:
  UpscaleAcross() = default;
  UpscaleAcross(const QImage& low, int factor, int x0, int x1, int threads = 1);
  // Writes device pixels [from, to) of device row y (cut to the prepared columns) to out, whose
  // first element is device column from.
  void row(int y, int from, int to, quint32* out) const;
  [[nodiscard]] bool isNull() const { return rows_.isNull(); }

 private:
  // Device row y's pixels [from, to) from reduced rows i0 and i1, w towards i1.
  void deepRow(int i0, int i1, float w, int y, int from, int to, quint32* out) const;

  QImage rows_;  // one interpolated row per reduced row
  int x0_ = 0;
  int factor_ = 1;
  bool deep_ = false;  // 16 bits a channel, dithered to 8 at each device pixel
};

// The scale-up's kernels. The vector forms must give exactly the scalar forms' bytes.
// One reduced row across: out[x] = low[i0[x]] and low[i1[x]] mixed, w[x] out of 256 towards the second.
void upscaleAcrossRow(const quint32* low, const int* i0, const int* i1, const quint32* w, int count, quint32* out);
void upscaleAcrossRowScalar(const quint32* low, const int* i0, const int* i1, const quint32* w, int count, quint32* out);
// The same across a reduced row of 16 bits a channel (RGBA64): each channel rounded to the nearest.
void upscaleAcrossDeepRow(const quint16* low, const int* i0, const int* i1, const quint32* w, int count, quint16* out);
void upscaleAcrossDeepRowScalar(const quint16* low, const int* i0, const int* i1, const quint32* w, int count,
                                quint16* out);
// Two interpolated 16-bit rows (RGBA64) mixed, wy (0..1) towards lower, into count ARGB32 pixels
// in levels plus the dither offset of their column (offsets[column & 7], from column x on),
// truncated and held to 0..255.
void upscaleDeepBlendRow(const quint16* upper, const quint16* lower, float wy, const float offsets[8], int x,
                         int count, quint32* out);
void upscaleDeepBlendRowScalar(const quint16* upper, const quint16* lower, float wy, const float offsets[8], int x,
                               int count, quint32* out);
// Two interpolated rows mixed, wy out of 256 towards lower.
void upscaleBlendRows(const quint32* upper, const quint32* lower, quint32 wy, int count, quint32* out);
void upscaleBlendRowsScalar(const quint32* upper, const quint32* lower, quint32 wy, int count, quint32* out);

// The shadow's blend of one row: premultiplied colour (levels, blue first) over count pixels of
// ARGB32_Premultiplied by coverages in 0..1, dithered by column from device pixel (x, y), by the
// pattern of that coarseness (0, 1 or 2).
void shadeRow(quint32* px, const float* cover, int count, int x, int y, const float colour[4], int coarseness = 0);
void shadeRowScalar(quint32* px, const float* cover, int count, int x, int y, const float colour[4],
                    int coarseness = 0);

// A finished layer laid over another: premultiplied src source-over onto dst, each product
// rounded to nearest, so a layer kept apart from its backdrop composites as a painter would.
void overRow(const quint32* src, quint32* dst, int count);
void overRowScalar(const quint32* src, quint32* dst, int count);

// One line of a separable Gaussian: out[i] = the sum over t in [0, 2r] of line[i + t] × k[t], in
// that order, or line[i] itself where runEnd[i] (the end of the run of equal values starting
// there) lies past i + 2r, the window being flat.
void gaussianLine(const float* line, const int* runEnd, const float* k, int r, int length, float* out);
// The plain form, for outputs [from, length).
void gaussianLineScalar(const float* line, const int* runEnd, const float* k, int r, int from, int length, float* out);

// count premultiplied RGBA64 pixels, in place: the straight colour saturated about its luma (by
// saturation, held to 0..1), mixed with white (white of it) and premultiplied again, each word
// truncated and held to its alpha. Pixels of alpha 0 stay as they are.
void saturateAndWashRow(quint16* rgba, int count, float saturation, float white);
void saturateAndWashRowScalar(quint16* rgba, int count, float saturation, float white);

// A run of a blurred layer's row between two cell centres: out[k] = a + d × t, t being device
// pixel n + k's centre in cells (inv cells a pixel) past the cell centre at index cell.
void coverageRun(float a, float d, int n, int count, float inv, float cell, float* out);
void coverageRunScalar(float a, float d, int n, int count, float inv, float cell, float* out);

// Rows [top, top + rows) whose pixels [x0, x1) all lie well inside a convex polygon (a pixel and a
// half in from its outline), in bands of a few rows over rect: what an opaque shape painted later
// covers anyway, or what a faster loop may paint instead of the painter.
struct InteriorBand {
  int top, rows, x0, x1;
};
[[nodiscard]] std::vector<InteriorBand> interiorBands(const QRect& rect, const QPolygonF& convex);
// The part of rect that bands leave out.
[[nodiscard]] QRegion outsideBands(const QRect& rect, const std::vector<InteriorBand>& bands);

// The device pixels of painter's device, clipped to its clip when it has one.
[[nodiscard]] QRect paintedDeviceRect(const QPainter& painter);

}  // namespace vantorel
