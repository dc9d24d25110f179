/*
 * Places the import button and paints the welcome background from the canvas origin, so the caller
 * must translate the painter first.
 */
#include "Shared/composition/WelcomeCanvas.h"

#include <QPainter>

namespace vantorel {

WelcomeCanvasLayout layoutWelcomeCanvas(QSizeF canvas, QSizeF buttonSize) {
  WelcomeCanvasLayout layout;
  layout.canvas = QRectF(QPointF(0, 0), canvas);
  // Centred, 44 points above the bottom: a 200 × 40 button on 1000 × 620 sits at (400, 536).
  layout.importButton = QRectF(QPointF((canvas.width() - buttonSize.width()) / 2,
                                       canvas.height() - 44 - buttonSize.height()),
                               buttonSize);
  return layout;
}

void WelcomeCanvas::paint(QPainter& painter, QSizeF size, QSizeF) const {
  settings.background.paint(painter, QRectF(QPointF(0, 0), size));
}

}  // namespace vantorel
