#include "composition/WelcomeCanvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "composition/BrandGlyph.h"
#include "model/Color.h"
#include "raster/ContinuousRoundedRect.h"
#include "raster/InteriorBands.h"
#include "raster/PixelRows.h"
#include "raster/ScaleUp.h"
#include "raster/ShapeCoverage.h"
#include "raster/SoftShapes.h"

namespace vantorel {

namespace {

// Canvas
constexpr double canvasRadius = 30;
constexpr double columnPadding = 44;
constexpr double columnSpacing = 24;

// Sample card
constexpr double cardMaxWidth = 620;
constexpr double cardRatio = 1.62;
constexpr double cardRadius = 28;
constexpr double cardLean = -1.5;  // degrees, counter-clockwise on screen
constexpr double titleBarHeight = 42;
constexpr double contentPadding = 34;
constexpr double logoSide = 96;
constexpr double rowSpacing = 18;
constexpr double tileHeight = 72;
// The card's content never gets lower than its title bar plus the padded logo and tile rows.
constexpr double cardMinHeight = titleBarHeight + logoSide + rowSpacing + tileHeight + 2 * contentPadding;

// Light-appearance label colours, standing in for the primary and secondary foreground styles.
constexpr Color primaryLabel = Color::black().withOpacity(0.85);
constexpr Color secondaryLabel = Color::black().withOpacity(0.5);

constexpr Color washBottom{0.95, 0.97, 1.0};
constexpr Color logoTileColor{0.12, 0.14, 0.17};
constexpr std::array<Color, 3> tileColors{Color{0.98, 0.51, 0.40}, Color{0.35, 0.78, 0.72}, Color{0.98, 0.80, 0.43}};

bool isUsable(QSizeF size) {
  return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

double nonNegative(double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; }

QRectF capsuleRect(double x, double centreY, double width, double height) {
  return {x, centreY - height / 2, width, height};
}

// A convex polygon inside a continuous rounded rectangle whose corner curves reach at most
// `corner` along each edge: the rectangle with each corner cut off along the chord between the
// points where the curve meets the straight edges. A chord of a convex outline lies inside it,
// so whatever is filled opaquely into the shape covers the polygon.
QPolygonF insideRoundedRect(const QRectF& r, double corner) {
  const double d = std::min({corner, r.width() / 2, r.height() / 2});
  return QPolygonF({QPointF(r.left() + d, r.top()), QPointF(r.right() - d, r.top()), QPointF(r.right(), r.top() + d),
                    QPointF(r.right(), r.bottom() - d), QPointF(r.right() - d, r.bottom()),
                    QPointF(r.left() + d, r.bottom()), QPointF(r.left(), r.bottom() - d), QPointF(r.left(), r.top() + d)});
}

QPainterPath capsule(const QRectF& rect) { return continuousRoundedRect(rect, std::min(rect.width(), rect.height()) / 2); }

// A single colour's soft gradient: a touch lighter at the top, a touch darker at the bottom.
QLinearGradient softGradient(const Color& color, const QRectF& rect) {
  auto mix = [&](const Color& toward, double amount) {
    return Color{color.red + (toward.red - color.red) * amount, color.green + (toward.green - color.green) * amount,
                 color.blue + (toward.blue - color.blue) * amount, color.opacity};
  };
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, mix(Color::white(), 0.14).toQColor());
  gradient.setColorAt(1, mix(Color::black(), 0.06).toQColor());
  return gradient;
}

void paintSampleCard(QPainter& painter, const QRectF& card) {
  const SampleCardLayout layout = layoutSampleCard(card.size());
  const QPointF origin = card.topLeft();
  const QPainterPath shape = continuousRoundedRect(card, cardRadius);

  // The lean turns the shadow with the card, so it falls along the card's own downward axis.
  painter.save();
  const QPointF pivot = card.center();
  painter.translate(pivot);
  painter.rotate(cardLean);
  painter.translate(-pivot);

  // The opaque card is filled over its own shadow; the part under it is never drawn. The curve
  // of a continuous corner starts about 1.5 radii from the corner.
  SoftShape::make(shape.translated(0, 24), painter.deviceTransform(), 42, paintedDeviceRect(painter))
      .draw(painter, Color::black().withOpacity(0.22).toQColor(),
            painter.deviceTransform().map(insideRoundedRect(card, 2 * cardRadius)));

  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  painter.fillPath(shape, Color::white().toQColor());
  painter.translate(origin);

  painter.fillRect(layout.titleBar, Color::black().withOpacity(0.06).toQColor());
  const std::array<Color, 3> dotColors{Color::systemRed(), Color::systemYellow(), Color::systemGreen()};
  for (size_t i = 0; i < 3; ++i) {
    painter.setBrush(dotColors[i].withOpacity(0.92).toQColor());
    painter.drawEllipse(layout.windowDots[i]);
  }
  painter.fillPath(capsule(layout.titleCapsule), secondaryLabel.withOpacity(0.22).toQColor());

  const QRectF wash(0, titleBarHeight, card.width(), nonNegative(card.height() - titleBarHeight));
  QLinearGradient washGradient(wash.topLeft(), wash.bottomLeft());
  washGradient.setColorAt(0, Color::white().toQColor());
  washGradient.setColorAt(1, washBottom.toQColor());
  painter.fillRect(wash, washGradient);

  painter.fillPath(continuousRoundedRect(layout.logoTile, 18), logoTileColor.toQColor());
  BrandGlyph{}.paint(painter, layout.glyph);

  const std::array<Color, 3> lineColors{primaryLabel.withOpacity(0.72), secondaryLabel.withOpacity(0.26),
                                        secondaryLabel.withOpacity(0.18)};
  for (size_t i = 0; i < 3; ++i) {
    painter.fillPath(capsule(layout.textLines[i]), lineColors[i].toQColor());
  }
  for (size_t i = 0; i < 3; ++i) {
    const QRectF& tile = layout.colorTiles[i];
    painter.fillPath(continuousRoundedRect(tile, 18), softGradient(tileColors[i], tile));
    painter.setBrush(Color::white().withOpacity(0.42).toQColor());
    painter.drawEllipse(layout.tileDots[i]);
  }
  painter.restore();

  // The rim is laid over the clipped card, so its outer half shows.
  painter.strokePath(shape, QPen(Color::white().withOpacity(0.58).toQColor(), 1));
  painter.restore();
}

// What the finished picture depends on besides the colours. The fractional device offset matters
// because a blit moves the picture by whole pixels only.
struct PictureKey {
  QSizeF size;
  QSizeF buttonSize;
  double scaleX = 1;
  double scaleY = 1;
  double offsetX = 0;
  double offsetY = 0;

  friend bool operator==(const PictureKey&, const PictureKey&) = default;
};

// One picture in layers. Only the backdrop follows the preset, so a preset change paints the
// backdrop at reduced resolution (it is smooth everywhere), scales it up straight into the
// canvas's rows and lays the kept layers under and over it there, with the picture's own loops;
// the outer shadow, the card and the rim are painted once per size and scale.
struct Picture {
  PictureKey key;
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

// Room around the canvas for its outer shadow (blur 30, moved 16 down) and rim.
constexpr double pictureMargin = 4 * 30 + 16 + 2;
// Larger pictures are painted directly rather than held.
constexpr double maxPicturePixels = 40e6;
constexpr size_t maxPictures = 2;
// Device pixels per reduced backdrop pixel.
constexpr int backdropReduction = 4;

std::mutex picturesMutex;
std::vector<Picture> pictures;  // most recently used first

void paintBlooms(QPainter& painter, const QRectF& canvas) {
  // Both blooms are discs of the canvas's shorter side, centred, then moved. They are drawn
  // whatever the bloom switch says: only the background follows the settings here.
  const double bloomRadius = std::min(canvas.width(), canvas.height()) / 2;
  drawBlurredDisc(painter, canvas.center() + QPointF(-310, -180), bloomRadius, Color::white().withOpacity(0.28).toQColor(), 90);
  drawBlurredDisc(painter, canvas.center() + QPointF(330, 230), bloomRadius, Color::black().withOpacity(0.12).toQColor(), 120);
}

}  // namespace

WelcomeCanvasLayout layoutWelcomeCanvas(QSizeF canvas, QSizeF buttonSize) {
  const double width = nonNegative(canvas.width());
  const double height = nonNegative(canvas.height());
  const double buttonWidth = nonNegative(buttonSize.width());
  const double buttonHeight = nonNegative(buttonSize.height());

  const double offeredWidth = nonNegative(width - 2 * columnPadding);
  const double offeredHeight = nonNegative(height - 2 * columnPadding - columnSpacing - buttonHeight);
  const double fitted = std::min(offeredWidth, offeredHeight * cardRatio);
  const double cardWidth = std::min(fitted, cardMaxWidth);
  const double cardHeight = std::max(fitted / cardRatio, cardMinHeight);

  const double columnHeight = cardHeight + columnSpacing + buttonHeight;
  const double top = (height - columnHeight) / 2;

  WelcomeCanvasLayout layout;
  layout.canvas = QRectF(0, 0, width, height);
  layout.sampleCard = QRectF((width - cardWidth) / 2, top, cardWidth, cardHeight);
  layout.importButton = QRectF((width - buttonWidth) / 2, top + cardHeight + columnSpacing, buttonWidth, buttonHeight);
  return layout;
}

SampleCardLayout layoutSampleCard(QSizeF card) {
  const double width = nonNegative(card.width());
  const double height = nonNegative(card.height());
  SampleCardLayout layout;

  layout.titleBar = QRectF(0, 0, width, titleBarHeight);
  const double barMiddle = titleBarHeight / 2;
  for (size_t i = 0; i < 3; ++i) {
    layout.windowDots[i] = capsuleRect(18 + double(i) * (11 + 8), barMiddle, 11, 11);
  }
  layout.titleCapsule = capsuleRect(width - 18 - 120, barMiddle, 120, 8);

  // The padded content column is centred in the wash below the title bar.
  const double contentHeight = logoSide + rowSpacing + tileHeight;
  const double top = titleBarHeight + (height - titleBarHeight - contentHeight) / 2;
  const double left = contentPadding;
  const double innerWidth = nonNegative(width - 2 * contentPadding);

  layout.logoTile = QRectF(left, top, logoSide, logoSide);
  layout.glyph = layout.logoTile.adjusted(10, 10, -10, -10);

  // Three lines, left-aligned, their group centred vertically on the logo tile.
  constexpr std::array<QSizeF, 3> lines{QSizeF(170, 12), QSizeF(220, 9), QSizeF(150, 9)};
  constexpr double lineSpacing = 10;
  double lineY = top + (logoSide - (12 + 9 + 9 + 2 * lineSpacing)) / 2;
  for (size_t i = 0; i < 3; ++i) {
    layout.textLines[i] = QRectF(QPointF(left + logoSide + 14, lineY), lines[i]);
    lineY += lines[i].height() + lineSpacing;
  }

  constexpr double tileSpacing = 12;
  const double tileWidth = nonNegative((innerWidth - 2 * tileSpacing) / 3);
  const double tileY = top + logoSide + rowSpacing;
  for (size_t i = 0; i < 3; ++i) {
    const QRectF tile(left + double(i) * (tileWidth + tileSpacing), tileY, tileWidth, tileHeight);
    layout.colorTiles[i] = tile;
    layout.tileDots[i] = QRectF(tile.left() + 12, tile.bottom() - 12 - 26, 26, 26);
  }
  return layout;
}

void WelcomeCanvas::paintUncached(QPainter& painter, QSizeF size, QSizeF buttonSize) const {
  if (!isUsable(size)) return;
  const WelcomeCanvasLayout layout = layoutWelcomeCanvas(size, buttonSize);
  const QRectF canvas = layout.canvas;
  const QPainterPath shape = continuousRoundedRect(canvas, canvasRadius);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setPen(Qt::NoPen);

  // Cast by the clipped canvas onto whatever surrounds it; the opaque canvas hides the rest.
  drawShadow(painter, shape, Color::black().withOpacity(0.08).toQColor(), 30, QPointF(0, 16));

  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  settings.background.paint(painter, canvas);

  paintBlooms(painter, canvas);
  paintSampleCard(painter, layout.sampleCard);
  painter.restore();

  painter.strokePath(shape, QPen(Color::white().withOpacity(0.4).toQColor(), 1));
  painter.restore();
}

namespace {

// The layers of a new picture: everything but the backdrop.
// cutUnder: leave the outer shadow out where the canvas's opaque backdrop will hide it.
bool makeLayers(Picture& picture, QSizeF size, QSizeF buttonSize, const QTransform& toImage, bool cutUnder) {
  const WelcomeCanvasLayout layout = layoutWelcomeCanvas(size, buttonSize);
  const QPainterPath shape = continuousRoundedRect(layout.canvas, canvasRadius);
  picture.underCut = cutUnder;
  // Cut, the pixels well inside the canvas are never cleared, shaded or kept in under: every
  // backdrop rewrites them whole, and nothing reads what was there before.
  const QPolygonF inside = cutUnder ? toImage.map(insideRoundedRect(layout.canvas, 2 * canvasRadius)) : QPolygonF();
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
  SoftShape::make(shape.translated(0, 16), toImage, 30, picture.image.rect())
      .blend(picture.image, QPoint(0, 0), Color::black().withOpacity(0.08).toQColor(), inside);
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
    p.strokePath(shape, QPen(Color::white().withOpacity(0.4).toQColor(), 1));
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
bool paintBackdrop(Picture& picture, const WelcomeCanvas& canvas, QSizeF size) {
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
    canvas.settings.background.paint(p, reach);
    paintBlooms(p, QRectF(QPointF(0, 0), size));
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

void WelcomeCanvas::paint(QPainter& painter, QSizeF size, QSizeF buttonSize) const {
  if (!isUsable(size)) return;
  const QTransform device = painter.deviceTransform();
  const double scaleX = device.m11();
  const double scaleY = device.m22();
  const QRectF bounds(-pictureMargin, -pictureMargin, size.width() + 2 * pictureMargin, size.height() + 2 * pictureMargin);
  if (device.type() > QTransform::TxScale || !(scaleX > 0) || !(scaleY > 0) ||
      bounds.width() * scaleX * bounds.height() * scaleY > maxPicturePixels) {
    paintUncached(painter, size, buttonSize);
    return;
  }
  const double wholeX = std::floor(device.dx());
  const double wholeY = std::floor(device.dy());
  PictureKey key{size, buttonSize, scaleX, scaleY, device.dx() - wholeX, device.dy() - wholeY};

  std::lock_guard lock(picturesMutex);
  auto found = std::find_if(pictures.begin(), pictures.end(), [&](const Picture& p) { return p.key == key; });
  if (found == pictures.end()) {
    const QTransform toPicture = QTransform::fromScale(scaleX, scaleY) * QTransform::fromTranslate(key.offsetX, key.offsetY);
    const QRect area = toPicture.mapRect(bounds).toAlignedRect();
    Picture picture;
    picture.key = std::move(key);
    picture.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.origin = area.topLeft();
    picture.toImage = toPicture * QTransform::fromTranslate(-area.left(), -area.top());
    if (picture.image.isNull() || !makeLayers(picture, size, buttonSize, picture.toImage, true)) {
      paintUncached(painter, size, buttonSize);
      return;
    }
    if (pictures.size() >= maxPictures) pictures.pop_back();
    pictures.insert(pictures.begin(), std::move(picture));
  } else if (found != pictures.begin()) {
    std::rotate(pictures.begin(), found, found + 1);
  }
  Picture& picture = pictures.front();
  if (picture.colors != settings.background.colors || picture.colors.empty()) {
    // A translucent backdrop would show all of the outer shadow: the layers are made again with it.
    if (!paintBackdrop(picture, *this, size) &&
        !(makeLayers(picture, size, buttonSize, picture.toImage, false) && paintBackdrop(picture, *this, size))) {
      pictures.erase(pictures.begin());
      paintUncached(painter, size, buttonSize);
      return;
    }
    picture.colors = settings.background.colors;
  }

  // Undo the world transform so one picture pixel lands on one device pixel.
  painter.save();
  painter.setWorldTransform(device.inverted() * painter.worldTransform());
  painter.drawImage(QPointF(wholeX + picture.origin.x(), wholeY + picture.origin.y()), picture.image);
  painter.restore();
}

}  // namespace vantorel
