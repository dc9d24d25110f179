#include "widgets/Symbols.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vantorel {
namespace {

// Symbols are designed on a 24 × 24 grid and drawn straight from their parts: outlines stroked by
// the painter with round caps and joins, dots filled. All the strokes of one part are one path
// drawn with one pen, so where its lines meet or cross the painter covers them once and a
// translucent colour stays even; a knock-out is a clip. Nothing is merged ahead of time: path set
// operations on every symbol took a good share of the app's start-up.
constexpr double grid = 24;
constexpr double strokeWidth = 1.7;
constexpr double secondaryOpacity = 0.5;

QPainterPath roundedRect(double x, double y, double w, double h, double r) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), r, r);
  return path;
}

QPainterPath circle(double cx, double cy, double r) {
  QPainterPath path;
  path.addEllipse(QPointF(cx, cy), r, r);
  return path;
}

QPainterPath line(double x1, double y1, double x2, double y2) {
  QPainterPath path(QPointF(x1, y1));
  path.lineTo(x2, y2);
  return path;
}

// An open polyline whose inner corners are rounded with the given radius.
QPainterPath roundedPolyline(const std::vector<QPointF>& points, double radius) {
  QPainterPath path(points.front());
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const QPointF p = points[i];
    auto towards = [&](QPointF to) {
      const QPointF d = to - p;
      const double length = std::hypot(d.x(), d.y());
      return p + d * (std::min(radius, length / 2) / length);
    };
    path.lineTo(towards(points[i - 1]));
    path.quadTo(p, towards(points[i + 1]));
  }
  path.lineTo(points.back());
  return path;
}

QPainterPath joined(std::initializer_list<QPainterPath> parts) {
  QPainterPath result;
  for (const QPainterPath& part : parts) result.addPath(part);
  return result;
}

// Strokes and fills that never overlap each other, drawn outside an optional knock-out.
struct Part {
  QPainterPath strokes;
  QPainterPath fills;
  QPainterPath knockout;
};

struct Symbol {
  std::vector<Part> primary;
  std::vector<Part> secondary;  // may be empty
};

Symbol photoBadgePlus() {
  const Part frame{roundedRect(2, 6.5, 16.5, 13.5, 2.6), {}, circle(19.5, 5.5, 4.9)};
  const Part plus{joined({line(19.5, 2.2, 19.5, 8.8), line(16.2, 5.5, 22.8, 5.5)}), {}, {}};
  const Part scene{roundedPolyline({{4.6, 17.6}, {8.4, 13.6}, {11.6, 16.6}, {13.6, 14.8}, {16.3, 17.4}}, 0.6),
                   circle(7.2, 10.4, 1.5), {}};
  return {{frame, plus}, {scene}};
}

Symbol squareAndArrowDown() {
  const Part arrow{joined({line(12, 2.4, 12, 15.6), roundedPolyline({{8.2, 11.8}, {12, 15.6}, {15.8, 11.8}}, 0.3)}), {}, {}};
  const Part tray{roundedPolyline({{8.6, 9.5}, {5.2, 9.5}, {5.2, 21}, {18.8, 21}, {18.8, 9.5}, {15.4, 9.5}}, 2.4), {}, {}};
  return {{arrow}, {tray}};
}

Symbol photoOnRectangleAngled() {
  QTransform turn;
  turn.translate(14, 8.7);
  turn.rotate(-8);
  turn.translate(-14, -8.7);
  const Part behind{turn.map(roundedRect(6.2, 2.6, 15.6, 12.2, 2.4)), {}, roundedRect(0.4, 7, 19, 15.8, 3.6)};
  const Part photo{joined({roundedRect(2, 8.6, 15.8, 12.6, 2.4),
                           roundedPolyline({{4.6, 18.9}, {8.1, 15.2}, {10.9, 17.8}, {12.7, 16.2}, {15.4, 18.9}}, 0.6)}),
                   circle(13.4, 12.2, 1.35), {}};
  return {{photo}, {behind}};
}

Symbol trash() {
  const Part can{joined({roundedPolyline({{5.6, 6.2}, {6.6, 21}, {17.4, 21}, {18.4, 6.2}}, 2.2), line(3.4, 6.2, 20.6, 6.2),
                         roundedPolyline({{9, 6.2}, {9, 2.9}, {15, 2.9}, {15, 6.2}}, 1.4)}),
                 {}, {}};
  const Part ribs{joined({line(10, 10.2, 10.2, 17.4), line(14, 10.2, 13.8, 17.4)}), {}, {}};
  return {{can}, {ribs}};
}

// The outline of a disc with a round bite taken out of it: the disc's long arc between the two
// points where the circles cross, then the bite's arc back inside the disc.
QPainterPath bittenDisc(QPointF centre, double radius, QPointF biteCentre, double biteRadius) {
  const QPointF d = biteCentre - centre;
  const double distance = std::hypot(d.x(), d.y());
  const double along = (distance * distance + radius * radius - biteRadius * biteRadius) / (2 * distance);
  const double across = std::sqrt(std::max(0.0, radius * radius - along * along));
  const QPointF axis = d / distance, normal(-axis.y(), axis.x());
  const QPointF first = centre + axis * along + normal * across;
  const QPointF second = centre + axis * along - normal * across;
  // Qt's arc angles are in degrees, counter-clockwise on screen (y grows downwards).
  const auto angleOn = [](QPointF c, QPointF p) { return -std::atan2(p.y() - c.y(), p.x() - c.x()) * 180 / M_PI; };
  const auto wrap = [](double a) { return std::fmod(std::fmod(a, 360) + 360, 360); };
  // The sweep from one angle to another that passes the third.
  const auto sweepThrough = [&](double from, double to, double through) {
    const double counterClockwise = wrap(to - from);
    return wrap(through - from) < counterClockwise ? counterClockwise : counterClockwise - 360;
  };
  const QRectF disc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  const QRectF bite(biteCentre.x() - biteRadius, biteCentre.y() - biteRadius, 2 * biteRadius, 2 * biteRadius);
  const double away = angleOn(biteCentre, centre);  // from the disc's centre, away from the bite
  QPainterPath path(first);
  const double a0 = angleOn(centre, first), a1 = angleOn(centre, second);
  path.arcTo(disc, a0, sweepThrough(a0, a1, away));
  const double b0 = angleOn(biteCentre, second), b1 = angleOn(biteCentre, first);
  path.arcTo(bite, b0, sweepThrough(b0, b1, away));
  path.closeSubpath();
  return path;
}

Symbol paintPalette() {
  // A round palette with a bite out of its lower right, where the thumb goes.
  const Part palette{bittenDisc({12, 12}, 9.6, {18.9, 18.1}, 4.6),
                     joined({circle(6.9, 12.6, 1.65), circle(8.6, 7.5, 1.65), circle(13.5, 6.2, 1.65), circle(17.6, 9.4, 1.65)}),
                     {}};
  return {{palette}, {}};
}

Symbol rectangleInsetFilled() {
  return {{Part{{}, roundedRect(5.3, 7.8, 13.4, 8.4, 1.5), {}}}, {Part{roundedRect(2, 4.5, 20, 15, 3.2), {}, {}}}};
}

Symbol windowSymbol() {
  const Part frame{joined({roundedRect(2, 4, 20, 16, 3), line(2, 8.8, 22, 8.8)}), {}, {}};
  const Part lights{{}, joined({circle(5.1, 6.45, 0.95), circle(7.8, 6.45, 0.95), circle(10.5, 6.45, 0.95)}), {}};
  return {{frame}, {lights}};
}

// A camera body with the viewfinder's hump on its top edge, as one outline.
QPainterPath cameraBody() {
  const double left = 6, top = 8.9, right = 18, bottom = 17.5, r = 2;
  const double humpLeft = 9.4, humpRight = 14.6, humpTop = 7, humpR = 1.2;
  QPainterPath path(QPointF(left + r, top));
  path.lineTo(humpLeft, top);
  path.lineTo(humpLeft, humpTop + humpR);
  path.arcTo(QRectF(humpLeft, humpTop, 2 * humpR, 2 * humpR), 180, -90);
  path.lineTo(humpRight - humpR, humpTop);
  path.arcTo(QRectF(humpRight - 2 * humpR, humpTop, 2 * humpR, 2 * humpR), 90, -90);
  path.lineTo(humpRight, top);
  path.lineTo(right - r, top);
  path.arcTo(QRectF(right - 2 * r, top, 2 * r, 2 * r), 90, -90);
  path.lineTo(right, bottom - r);
  path.arcTo(QRectF(right - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 0, -90);
  path.lineTo(left + r, bottom);
  path.arcTo(QRectF(left, bottom - 2 * r, 2 * r, 2 * r), 270, -90);
  path.lineTo(left, top + r);
  path.arcTo(QRectF(left, top, 2 * r, 2 * r), 180, -90);
  path.closeSubpath();
  return path;
}

Symbol cameraViewfinder() {
  const double r = 3;
  const Part corners{joined({roundedPolyline({{2, 7.6}, {2, 2}, {7.6, 2}}, r), roundedPolyline({{16.4, 2}, {22, 2}, {22, 7.6}}, r),
                             roundedPolyline({{22, 16.4}, {22, 22}, {16.4, 22}}, r),
                             roundedPolyline({{7.6, 22}, {2, 22}, {2, 16.4}}, r)}),
                     {}, {}};
  const Part camera{joined({cameraBody(), circle(12, 13.2, 2.35)}), {}, {}};
  return {{camera}, {corners}};
}

const QHash<QString, Symbol>& symbols() {
  static const QHash<QString, Symbol> table = [] {
    QHash<QString, Symbol> t;
    t.insert(QStringLiteral("photo.badge.plus"), photoBadgePlus());
    t.insert(QStringLiteral("square.and.arrow.down"), squareAndArrowDown());
    t.insert(QStringLiteral("photo.on.rectangle.angled"), photoOnRectangleAngled());
    t.insert(QStringLiteral("trash"), trash());
    t.insert(QStringLiteral("paintpalette"), paintPalette());
    t.insert(QStringLiteral("rectangle.inset.filled"), rectangleInsetFilled());
    t.insert(QStringLiteral("macwindow"), windowSymbol());
    t.insert(QStringLiteral("camera.viewfinder"), cameraViewfinder());
    return t;
  }();
  return table;
}

void paintParts(QPainter& painter, const std::vector<Part>& parts, const QColor& color) {
  QPen pen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  for (const Part& part : parts) {
    painter.save();
    if (!part.knockout.isEmpty()) {
      QPainterPath outside;
      outside.setFillRule(Qt::OddEvenFill);
      outside.addRect(QRectF(-grid, -grid, 3 * grid, 3 * grid));
      outside.addPath(part.knockout);
      painter.setClipPath(outside, Qt::IntersectClip);
    }
    if (!part.strokes.isEmpty()) painter.strokePath(part.strokes, pen);
    if (!part.fills.isEmpty()) painter.fillPath(part.fills, color);
    painter.restore();
  }
}

class SymbolIconEngine final : public QIconEngine {
 public:
  SymbolIconEngine(QString name, QColor color, SymbolMode mode) : name_(std::move(name)), color_(color), mode_(mode) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    paintSymbol(*painter, name_, rect, colorFor(mode), mode_);
  }

  // QIcon asks for size already multiplied by the device pixel ratio, so drawing the vectors at
  // exactly that many pixels is what keeps the icon crisp.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    if (size.isEmpty()) return pixmap;
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_, mode_); }
  QString key() const override { return QStringLiteral("vantorel.symbol"); }
  QString iconName() override { return name_; }
  bool isNull() override { return false; }

 private:
  QColor colorFor(QIcon::Mode mode) const {
    if (mode != QIcon::Disabled) return color_;
    QColor dimmed = color_;
    dimmed.setAlphaF(dimmed.alphaF() * 0.4f);
    return dimmed;
  }

  QString name_;
  QColor color_;
  SymbolMode mode_;
};

}  // namespace

bool hasSymbol(const QString& name) { return symbols().contains(name); }

void paintSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color, SymbolMode mode) {
  const auto found = symbols().constFind(name);
  if (found == symbols().constEnd() || rect.isEmpty()) return;
  const double side = std::min(rect.width(), rect.height());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
  painter.scale(side / grid, side / grid);
  QColor secondary = color;
  if (mode == SymbolMode::hierarchical) secondary.setAlphaF(float(color.alphaF() * secondaryOpacity));
  paintParts(painter, found->secondary, secondary);
  paintParts(painter, found->primary, color);
  painter.restore();
}

QIcon symbolIcon(const QString& name, const QColor& color, SymbolMode mode) {
  if (!hasSymbol(name)) return QIcon();
  return QIcon(new SymbolIconEngine(name, color, mode));
}

}  // namespace vantorel
