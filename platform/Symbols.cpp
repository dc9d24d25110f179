/*
 * Builds a fixed set of two-part vector icons and paints them in one colour at the size asked for.
 * The builders combine stroked lines, rectangles and circles into a primary and a secondary path,
 * and a table keyed by name keeps the results from the first lookup on. paintSymbol finds a name
 * there and scales its paths into the target rectangle. symbolIcon wraps a known name in an icon
 * engine, which comes back to paintSymbol whenever QIcon needs a picture.
 */
#include "platform/Symbols.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTransform>
#include <cmath>
#include <vector>

namespace vantorel {
namespace {

// Symbols are designed on a 24 × 24 grid. Their parts are merged with path set operations, which
// flatten curves into lines at a fixed tolerance in path units; building at 100 units per grid
// unit keeps that flattening far below a pixel even for large icons.
constexpr double unit = 100;
constexpr double grid = 24;
constexpr double strokeWidth = 1.7;
constexpr double secondaryOpacity = 0.5;

QPointF pt(double x, double y) { return {x * unit, y * unit}; }
QRectF box(double x, double y, double w, double h) { return {x * unit, y * unit, w * unit, h * unit}; }

// Turns a centre line into an area, because paintSymbol only fills. The area reaches 0.85 grid
// units beyond the line, so points need that much room to the grid's edge.
QPainterPath stroked(const QPainterPath& path) {
  QPainterPathStroker stroker;
  stroker.setWidth(strokeWidth * unit);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(path);
}

QPainterPath roundedRect(double x, double y, double w, double h, double r) {
  QPainterPath path;
  path.addRoundedRect(box(x, y, w, h), r * unit, r * unit);
  return path;
}

QPainterPath circle(double cx, double cy, double r) {
  QPainterPath path;
  path.addEllipse(pt(cx, cy), r * unit, r * unit);
  return path;
}

QPainterPath line(double x1, double y1, double x2, double y2) {
  QPainterPath path(pt(x1, y1));
  path.lineTo(pt(x2, y2));
  return path;
}

// An open polyline whose inner corners are rounded with the given radius (in grid units).
QPainterPath roundedPolyline(const std::vector<QPointF>& points, double radius) {
  // points must not be empty; with two points the loop is skipped and a straight line remains.
  QPainterPath path(pt(points.front().x(), points.front().y()));
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const QPointF p = pt(points[i].x(), points[i].y());
    const QPointF prev = pt(points[i - 1].x(), points[i - 1].y());
    const QPointF next = pt(points[i + 1].x(), points[i + 1].y());
    auto towards = [&](QPointF from, QPointF to) {
      const QPointF d = to - from;
      const double length = std::hypot(d.x(), d.y());
      // Cutting at most half a segment keeps neighbouring curves from overlapping: radius 2.4 on a
      // segment 3.4 long becomes 1.7. Neighbouring points must differ, or the division below is by
      // a zero length.
      const double r = std::min(radius * unit, length / 2);
      return from + d * (r / length);
    };
    path.lineTo(towards(p, prev));
    // With the corner itself as control point, the curve joins both segments without a kink.
    path.quadTo(p, towards(p, next));
  }
  path.lineTo(pt(points.back().x(), points.back().y()));
  return path;
}

// Unites the parts into one area. Merely collecting their outlines in a path with the default
// odd-even rule would leave holes where strokes cross.
QPainterPath merged(std::initializer_list<QPainterPath> parts) {
  QPainterPath result;
  result.setFillRule(Qt::WindingFill);
  for (const QPainterPath& part : parts) result = result.united(part);
  return result;
}

// Both layers share the scaled grid coordinates. The secondary one is painted first, so the
// primary covers it where they meet.
struct Symbol {
  QPainterPath primary;
  QPainterPath secondary;  // may be empty
};

Symbol photoBadgePlus() {
  // Centred on the plus, whose arms reach 3.3 + 0.85 = 4.15 units outwards; radius 4.9 therefore
  // leaves a gap of 0.75 between their tips and the frame.
  const QPainterPath knockout = circle(19.5, 5.5, 4.9);
  const QPainterPath frame = stroked(roundedRect(2, 6.5, 16.5, 13.5, 2.6)).subtracted(knockout);
  const QPainterPath hills = stroked(roundedPolyline({{4.6, 17.6}, {8.4, 13.6}, {11.6, 16.6}, {13.6, 14.8}, {16.3, 17.4}}, 0.6));
  const QPainterPath plus = stroked(line(19.5, 2.2, 19.5, 8.8)).united(stroked(line(16.2, 5.5, 22.8, 5.5)));
  return {merged({frame, plus}), merged({hills, circle(7.2, 10.4, 1.5)})};
}

Symbol squareAndArrowDown() {
  const QPainterPath tray = stroked(roundedPolyline({{8.6, 9.5}, {5.2, 9.5}, {5.2, 21}, {18.8, 21}, {18.8, 9.5}, {15.4, 9.5}}, 2.4));
  const QPainterPath arrow =
      merged({stroked(line(12, 2.4, 12, 15.6)), stroked(roundedPolyline({{8.2, 11.8}, {12, 15.6}, {15.8, 11.8}}, 0.3))});
  return {arrow, tray};
}

Symbol photoOnRectangleAngled() {
  QPainterPath back = roundedRect(6.2, 2.6, 15.6, 12.2, 2.4);
  QTransform turn;
  // QTransform applies the last call to the points first: the card's centre, (6.2 + 7.8, 2.6 +
  // 6.1) = (14, 8.7), moves to the origin, is turned there and moves back.
  turn.translate(14 * unit, 8.7 * unit);
  turn.rotate(-8);
  turn.translate(-14 * unit, -8.7 * unit);
  back = turn.map(back);
  const QPainterPath front = roundedRect(2, 8.6, 15.8, 12.6, 2.4);
  // The cut-out is the front card grown by 1.6 on each side. The front stroke uses 0.85 of that,
  // so a gap of 0.75 separates the cards.
  const QPainterPath behind = stroked(back).subtracted(roundedRect(0.4, 7, 19, 15.8, 3.6));
  const QPainterPath hills = stroked(roundedPolyline({{4.6, 18.9}, {8.1, 15.2}, {10.9, 17.8}, {12.7, 16.2}, {15.4, 18.9}}, 0.6));
  return {merged({stroked(front), hills, circle(13.4, 12.2, 1.35)}), behind};
}

Symbol trash() {
  const QPainterPath body = stroked(roundedPolyline({{5.6, 6.2}, {6.6, 21}, {17.4, 21}, {18.4, 6.2}}, 2.2));
  const QPainterPath lid = stroked(line(3.4, 6.2, 20.6, 6.2));
  const QPainterPath handle = stroked(roundedPolyline({{9, 6.2}, {9, 2.9}, {15, 2.9}, {15, 6.2}}, 1.4));
  const QPainterPath ribs = stroked(line(10, 10.2, 10.2, 17.4)).united(stroked(line(14, 10.2, 13.8, 17.4)));
  return {merged({body, lid, handle}), ribs};
}

Symbol paintPalette() {
  // A round palette with a bite out of its lower right, where the thumb goes.
  const QPainterPath outline = circle(12, 12, 9.6).subtracted(circle(18.9, 18.1, 4.6));
  // Stroked after the subtraction, so the line also follows the arc of the bite.
  const QPainterPath edge = stroked(outline);
  const QPainterPath dots = merged({circle(6.9, 12.6, 1.65), circle(8.6, 7.5, 1.65), circle(13.5, 6.2, 1.65), circle(17.6, 9.4, 1.65)});
  return {merged({edge, dots}), QPainterPath()};
}

Symbol rectangleInsetFilled() {
  return {roundedRect(5.3, 7.8, 13.4, 8.4, 1.5), stroked(roundedRect(2, 4.5, 20, 15, 3.2))};
}

Symbol windowSymbol() {
  const QPainterPath frame = stroked(roundedRect(2, 4, 20, 16, 3));
  const QPainterPath bar = stroked(line(2, 8.8, 22, 8.8));
  const QPainterPath lights = merged({circle(5.1, 6.45, 0.95), circle(7.8, 6.45, 0.95), circle(10.5, 6.45, 0.95)});
  return {merged({frame, bar}), lights};
}

Symbol cameraViewfinder() {
  // The arms are 5.6 long, so roundedPolyline limits this radius to 2.8.
  const double r = 3;
  const QPainterPath corners = merged({
      stroked(roundedPolyline({{2, 7.6}, {2, 2}, {7.6, 2}}, r)),
      stroked(roundedPolyline({{16.4, 2}, {22, 2}, {22, 7.6}}, r)),
      stroked(roundedPolyline({{22, 16.4}, {22, 22}, {16.4, 22}}, r)),
      stroked(roundedPolyline({{7.6, 22}, {2, 22}, {2, 16.4}}, r)),
  });
  // United before stroking, so the line runs round the whole silhouette and not across the seam
  // between the two rectangles.
  const QPainterPath body = roundedRect(6, 8.9, 12, 8.6, 2).united(roundedRect(9.4, 7, 5.2, 3.4, 1.2));
  const QPainterPath camera = merged({stroked(body), stroked(circle(12, 13.2, 2.35))});
  return {camera, corners};
}

const QHash<QString, Symbol>& symbols() {
  // Initialised once, even when threads race to the first call, so the path set operations are not
  // repeated on each paint.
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

class SymbolIconEngine final : public QIconEngine {
 public:
  SymbolIconEngine(QString name, QColor color, SymbolMode mode) : name_(std::move(name)), color_(color), mode_(mode) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // Two modes meet here: QIcon's mode may dim the colour, while mode_ decides how the secondary
    // part is shown.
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
  // Scales the alpha already present: 0.5 becomes 0.2 when disabled. Hierarchical painting then
  // halves the secondary part's alpha once more.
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
  // For a 48 × 24 rectangle at the origin, side is 24 and scale is 24 / 2400 = 0.01, so a grid
  // unit covers one pixel and the symbol starts at x = 24 - 12 = 12.
  const double scale = side / (grid * unit);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
  painter.scale(scale, scale);
  if (!found->secondary.isEmpty()) {
    QColor secondary = color;
    if (mode == SymbolMode::hierarchical) secondary.setAlphaF(float(color.alphaF() * secondaryOpacity));
    painter.fillPath(found->secondary, secondary);
  }
  painter.fillPath(found->primary, color);
  painter.restore();
}

QIcon symbolIcon(const QString& name, const QColor& color, SymbolMode mode) {
  if (!hasSymbol(name)) return QIcon();
  // QIcon takes ownership of the engine.
  return QIcon(new SymbolIconEngine(name, color, mode));
}

}  // namespace vantorel
