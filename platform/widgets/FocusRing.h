#pragma once
// The focus ring that keyboard focus draws around a control, and the rule for when it shows.
#include <Qt>

class QPainter;
class QRectF;

namespace vantorel {

// Focus that arrives from the keyboard shows a ring; focus from a click does not, as on every
// modern desktop, so clicking a control does not leave a halo behind.
[[nodiscard]] bool showsFocusRing(Qt::FocusReason reason);

// Draws the ring just outside a bezel of the given rectangle and corner radius (a radius of half
// the shorter side gives a capsule or a circle).
void paintFocusRing(QPainter& painter, const QRectF& bezel, double radius);

}  // namespace vantorel
