#include "composition/WelcomePictureCache.h"

// Sections: the picture and its key · the layers of a new picture · its backdrop · paint.

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "composition/BackgroundPainting.h"
#include "composition/WelcomeCanvas.h"
#include "composition/WelcomeCanvasPainting.h"
#include "model/Color.h"
#include "raster/ContinuousRoundedRect.h"
#include "raster/ShapeCoverage.h"
#include "raster/InteriorBands.h"
#include "raster/PixelRows.h"
#include "raster/ScaleUp.h"
#include "raster/SoftShapes.h"

namespace vantorel {

// One picture in layers. Only the backdrop follows the preset, so a preset change paints the
// backdrop at reduced resolution (it is smooth everywhere), scales it up straight into the
// canvas's rows and lays the kept layers under and over it there, with the picture's own loops;
// the outer shadow, the card and the rim are painted once per size and scale.
struct WelcomePictureCache::Picture {
  // What the finished picture depends on besides the colours. The fractional device offset
  // matters because a blit moves the picture by whole pixels only.
  struct Key {
    QSizeF size;
    QSizeF buttonSize;
    double scaleX = 1;
    double scaleY = 1;
    double offsetX = 0;
    double offsetY = 0;

    friend bool operator==(const Key&, const Key&) = default;
  };

  Key key;
  std::vector<Color> colors;  // those the picture shows now
  QImage image;
  QPoint origin;      // device position of the image's top-left pixel, relative to the whole-pixel offset
  QRect canvas;       // image pixels the canvas can touch
  QImage under;       // over canvas: the outer shadow alone, or only where an opaque backdrop leaves it visible
  bool underCut = false;  // under lacks the shadow that an opaque backdrop would hide
  QImage over;        // over canvas: the sample card, its shadow and the rim
  // Over canvas, the backdrop's share of each pixel: the canvas rectangle's own coverage (its
  // edges may sit at fractional positions) within the rounded clip's, as a fresh painting fills
  // the gradient into the rectangle through the clip.
  QImage coverage;                               // Alpha8
  std::vector<std::pair<int, int>> fullColumns;  // per row of canvas: columns of full coverage
  std::vector<std::pair<int, int>> overColumns;  // per row of canvas: where over is not clear
  QTransform toCanvas;  // canvas points to pixels of the canvas rectangle
  QTransform toImage;   // canvas points to pixels of image
};

namespace {

// Room around the canvas for its outer shadow (four blurs and its drop) and rim.
constexpr double pictureMargin = 4 * canvasShadowBlur + canvasShadowDrop + 2;
// Larger pictures are painted directly rather than held.
constexpr double maxPicturePixels = 40e6;
constexpr size_t maxPictures = 2;
// Device pixels per reduced backdrop pixel.
constexpr int backdropReduction = 4;

// The layers of a new picture: everything but the backdrop.
// cutUnder: leave the outer shadow out where the canvas's opaque backdrop will hide it.
bool makeLayers(WelcomePictureCache::Picture& picture, QSizeF size, QSizeF buttonSize, const QTransform& toImage,
                bool cutUnder) {
  const WelcomeCanvasLayout layout = layoutWelcomeCanvas(size, buttonSize);
  const QPainterPath shape = continuousRoundedRect(layout.canvas, welcomeCanvasRadius);
  picture.underCut = cutUnder;
  // Cut, the pixels well inside the canvas are never cleared, shaded or kept in under: every
  // backdrop rewrites them whole, and nothing reads what was there before.
  const QPolygonF inside = cutUnder ? toImage.map(insideRoundedRect(layout.canvas, 2 * welcomeCanvasRadius)) : QPolygonF();
  const QRegion kept = cutUnder ? outsideBands(picture.image.rect(), interiorBands(picture.image.rect(), inside))
                                : QRegion(picture.image.rect());
  auto forEachKeptRow = [&](const QRect& within, auto&& visit) {
    for (const QRect& r : kept) {
      const QRect part = r & within;
      for (int y = part.top(); y <= part.bottom(); ++y) visit(y, part.left(), part.width());
    }
  };
  forEachKeptRow(picture.image.rect(), [&](int y, int x, int count) {
    std::memset(picture.image.scanLine(y) + qsizetype(x) * 4, 0, size_t(count) * 4);
  });
  SoftShape::make(shape.translated(0, canvasShadowDrop), toImage, canvasShadowBlur, picture.image.rect())
      .blend(picture.image, QPoint(0, 0), canvasShadowColour(), inside);
  // The rim's stroke reaches half a point past the shape.
  picture.canvas = toImage.mapRect(layout.canvas).toAlignedRect().adjusted(-2, -2, 2, 2) & picture.image.rect();
  const QRect c = picture.canvas;
  if (c.isEmpty()) return false;
  picture.toCanvas = toImage * QTransform::fromTranslate(-c.left(), -c.top());
  picture.under = QImage(c.size(), QImage::Format_ARGB32_Premultiplied);
  if (picture.under.isNull()) return false;
  forEachKeptRow(c, [&](int y, int x, int count) {
    std::memcpy(picture.under.scanLine(y - c.top()) + qsizetype(x - c.left()) * 4,
                picture.image.constScanLine(y) + qsizetype(x) * 4, size_t(count) * 4);
  });
  picture.over = QImage(c.size(), QImage::Format_ARGB32_Premultiplied);
  picture.coverage = QImage(c.size(), QImage::Format_Alpha8);
  if (picture.under.isNull() || picture.over.isNull() || picture.coverage.isNull()) return false;
  picture.over.fill(Qt::transparent);
  picture.coverage.fill(Qt::transparent);
  // The rectangle's coverage of a pixel is the product of its row's and its column's shares, so
  // only the rounded outline needs rasterising.
  const QRectF rect = picture.toCanvas.mapRect(layout.canvas);
  auto shares = [](int count, double from, double to) {
    std::vector<double> share(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) share[size_t(i)] = std::clamp(std::min(i + 1.0, to) - std::max(double(i), from), 0.0, 1.0);
    return share;
  };
  const std::vector<double> columns = shares(c.width(), rect.left(), rect.right());
  const std::vector<double> rows = shares(c.height(), rect.top(), rect.bottom());
  // Columns [fullFrom, fullTo) lie wholly inside the rectangle.
  int fullFrom = 0, fullTo = c.width();
  while (fullFrom < fullTo && columns[size_t(fullFrom)] < 1) ++fullFrom;
  while (fullTo > fullFrom && columns[size_t(fullTo - 1)] < 1) --fullTo;
  const ShapeCoverage clip = ShapeCoverage::make(picture.toCanvas.map(shape), QRect(QPoint(0, 0), c.size()));
  picture.fullColumns.assign(size_t(c.height()), {0, 0});
  for (int y = 0; y < c.height(); ++y) {
    uchar* m = picture.coverage.scanLine(y);
    const double rowShare = rows[size_t(y)];
    clip.forEachRun(y, 0, c.width(), [&](const ShapeCoverage::Run& run) {
      // Non-negative, so adding a half and truncating rounds to nearest.
      auto shared = [&](int from, int to) {
        for (int x = from; x < to; ++x) m[x] = uchar(run.at(x) * columns[size_t(x)] * rowShare + 0.5);
      };
      if (run.cover || rowShare < 1) return shared(run.x0, run.x1);
      // The common run: the outline's constant coverage over the rectangle's full columns.
      const int a = std::clamp(fullFrom, run.x0, run.x1), b = std::clamp(fullTo, a, run.x1);
      shared(run.x0, a);
      std::memset(m + a, run.constant, size_t(b - a));
      shared(b, run.x1);
    });
    int a = 0, b = c.width();
    while (a < b && m[a] != 255) ++a;
    while (b > a && m[b - 1] != 255) --b;
    picture.fullColumns[size_t(y)] = {a, b};
  }
  {
    QPainter p(&picture.over);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setTransform(picture.toCanvas);
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    paintSampleCard(p, layout.sampleCard);
    p.restore();
    p.strokePath(shape, canvasRimPen());
  }
  // Premultiplied: a clear pixel is zero in every channel, and lays nothing over the backdrop.
  picture.overColumns.assign(size_t(c.height()), {0, 0});
  for (int y = 0; y < c.height(); ++y) {
    const quint32* o = reinterpret_cast<const quint32*>(picture.over.constScanLine(y));
    int a = 0, b = c.width();
    while (a < b && o[a] == 0) ++a;
    while (b > a && o[b - 1] == 0) --b;
    picture.overColumns[size_t(y)] = {a, b};
  }
  return true;
}

// The backdrop in the picture's canvas rows for colours, then the card layer over it. False when
// a translucent backdrop would show the part of the outer shadow the layers left out.
bool paintBackdrop(WelcomePictureCache::Picture& picture, const WelcomeCanvas& canvas, QSizeF size) {
  const QRect c = picture.canvas;
  const int f = backdropReduction;
  // The reduced grid reaches a cell past the canvas on every side, and the background is painted
  // that far too, so scaling up never blends with emptiness (its ramp shifts by under a cell).
  QImage low((c.width() + f - 1) / f + 2, (c.height() + f - 1) / f + 2, QImage::Format_ARGB32_Premultiplied);
  if (low.isNull()) return true;
  low.fill(Qt::transparent);
  {
    QPainter p(&low);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(picture.toCanvas * QTransform::fromTranslate(f, f) * QTransform::fromScale(1.0 / f, 1.0 / f));
    const QRectF reach = picture.toCanvas.inverted().mapRect(QRectF(-f, -f, low.width() * f, low.height() * f));
    paintCanvasBackground(p, canvas.settings.background, reach);
    paintWelcomeBlooms(p, QRectF(QPointF(0, 0), size));
  }
  // The gradients and the blooms are opaque colours and light laid over them, so the backdrop
  // hides the outer shadow wherever it fully covers a pixel; a translucent one would not, and
  // then every pixel takes the blend.
  quint32 alphas = 0xff000000u;
  for (int y = 0; y < low.height(); ++y) {
    const quint32* row = reinterpret_cast<const quint32*>(low.constScanLine(y));
    for (int x = 0; x < low.width(); ++x) alphas &= row[x];
  }
  const bool opaque = alphas == 0xff000000u;
  if (!opaque && picture.underCut) return false;
  const UpscaleAcross backdrop(low, f, f, f + c.width());
  for (int y = 0; y < c.height(); ++y) {
    quint32* row = reinterpret_cast<quint32*>(picture.image.scanLine(c.top() + y)) + c.left();
    backdrop.row(y + f, f, f + c.width(), row);
    // As a fresh painting lays it: the outer shadow, the backdrop by its coverage, the card layer.
    const auto [a, b] = opaque ? picture.fullColumns[size_t(y)] : std::pair{0, 0};
    const quint32* under = reinterpret_cast<const quint32*>(picture.under.constScanLine(y));
    const uchar* m = picture.coverage.constScanLine(y);
    auto blend = [&](int from, int to) {
      for (int x = from; x < to; ++x) row[x] = coverageOver(row[x], under[x], m[x]);
    };
    if (b > a) {
      blend(0, a);
      blend(b, c.width());
    } else {
      blend(0, c.width());
    }
    const auto [oa, ob] = picture.overColumns[size_t(y)];
    overRow(reinterpret_cast<const quint32*>(picture.over.constScanLine(y)) + oa, row + oa, ob - oa);
  }
  return true;
}

}  // namespace

WelcomePictureCache::WelcomePictureCache() = default;
WelcomePictureCache::~WelcomePictureCache() = default;

void WelcomePictureCache::paint(const WelcomeCanvas& canvas, QPainter& painter, QSizeF size, QSizeF buttonSize) {
  if (!isUsableCanvasSize(size)) return;
  const QTransform device = painter.deviceTransform();
  const double scaleX = device.m11();
  const double scaleY = device.m22();
  const QRectF bounds(-pictureMargin, -pictureMargin, size.width() + 2 * pictureMargin, size.height() + 2 * pictureMargin);
  if (device.type() > QTransform::TxScale || !(scaleX > 0) || !(scaleY > 0) ||
      bounds.width() * scaleX * bounds.height() * scaleY > maxPicturePixels) {
    canvas.paintUncached(painter, size, buttonSize);
    return;
  }
  const double wholeX = std::floor(device.dx());
  const double wholeY = std::floor(device.dy());
  Picture::Key key{size, buttonSize, scaleX, scaleY, device.dx() - wholeX, device.dy() - wholeY};

  std::lock_guard lock(mutex_);
  auto found = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) { return p.key == key; });
  if (found == pictures_.end()) {
    const QTransform toPicture = QTransform::fromScale(scaleX, scaleY) * QTransform::fromTranslate(key.offsetX, key.offsetY);
    const QRect area = toPicture.mapRect(bounds).toAlignedRect();
    Picture picture;
    picture.key = std::move(key);
    picture.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.origin = area.topLeft();
    picture.toImage = toPicture * QTransform::fromTranslate(-area.left(), -area.top());
    if (picture.image.isNull() || !makeLayers(picture, size, buttonSize, picture.toImage, true)) {
      canvas.paintUncached(painter, size, buttonSize);
      return;
    }
    if (pictures_.size() >= maxPictures) pictures_.pop_back();
    pictures_.insert(pictures_.begin(), std::move(picture));
  } else if (found != pictures_.begin()) {
    std::rotate(pictures_.begin(), found, found + 1);
  }
  Picture& picture = pictures_.front();
  if (picture.colors != canvas.settings.background.colors || picture.colors.empty()) {
    // A translucent backdrop would show all of the outer shadow: the layers are made again with it.
    if (!paintBackdrop(picture, canvas, size) &&
        !(makeLayers(picture, size, buttonSize, picture.toImage, false) && paintBackdrop(picture, canvas, size))) {
      pictures_.erase(pictures_.begin());
      canvas.paintUncached(painter, size, buttonSize);
      return;
    }
    picture.colors = canvas.settings.background.colors;
  }

  // Undo the world transform so one picture pixel lands on one device pixel.
  painter.save();
  painter.setWorldTransform(device.inverted() * painter.worldTransform());
  painter.drawImage(QPointF(wholeX + picture.origin.x(), wholeY + picture.origin.y()), picture.image);
  painter.restore();
}


void WelcomeCanvas::paint(QPainter& painter, QSizeF size, QSizeF buttonSize, WelcomePictureCache& cache) const {
  cache.paint(*this, painter, size, buttonSize);
}

}  // namespace vantorel
