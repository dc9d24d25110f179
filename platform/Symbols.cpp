#include "platform/Symbols.h"

#include <QPainter>

namespace vantorel {

void paintSymbol(QPainter& painter, const QString&, const QRectF& rect, const QColor& color) {
  painter.save();
  painter.setPen(QPen(color, 1.5));
  painter.drawRoundedRect(rect.adjusted(2, 2, -2, -2), 2, 2);
  painter.restore();
}

QIcon symbolIcon(const QString&, const QColor&) { return QIcon(); }

}  // namespace vantorel
