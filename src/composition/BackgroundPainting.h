#pragma once
// How a canvas gradient is drawn: the diagonal gradient of its colours and a glow at the top left.
#include "model/CanvasBackground.h"

class QPainter;
class QRectF;

namespace vantorel {

// Lengths are absolute points: the glow covers less of a larger rect.
void paintCanvasBackground(QPainter& painter, const CanvasBackground& background, const QRectF& rect);

}  // namespace vantorel
