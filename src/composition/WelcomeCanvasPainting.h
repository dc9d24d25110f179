#pragma once
// The welcome canvas's painted pieces, shared by a fresh painting (composition/WelcomeCanvas.cpp)
// and the held picture built in layers (composition/WelcomePictureCache.cpp), so the two show the
// same thing. Private to the welcome canvas.
#include <QColor>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace vantorel {

// The canvas's outer shadow: cast by its rounded shape, moved down and blurred (points).
inline constexpr double canvasShadowBlur = 30;
inline constexpr double canvasShadowDrop = 16;
[[nodiscard]] QColor canvasShadowColour();
// The 1-point rim stroked along the canvas's rounded outline.
[[nodiscard]] QPen canvasRimPen();

// A size with finite, positive sides: anything else draws nothing.
[[nodiscard]] bool isUsableCanvasSize(QSizeF size);

// A convex polygon inside a continuous rounded rectangle whose corner curves reach at most
// `corner` along each edge: the rectangle with each corner cut off along the chord between the
// points where the curve meets the straight edges. A chord of a convex outline lies inside it,
// so whatever is filled opaquely into the shape covers the polygon.
[[nodiscard]] QPolygonF insideRoundedRect(const QRectF& r, double corner);

// The two blooms over a canvas rectangle (points), whatever the bloom switch says: only the
// background follows the settings here.
void paintWelcomeBlooms(QPainter& painter, const QRectF& canvas);
// The leaning sample card with its shadow and rim, at card (points, before the lean).
void paintSampleCard(QPainter& painter, const QRectF& card);

}  // namespace vantorel
