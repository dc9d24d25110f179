#pragma once
// Our own vector icons for the symbol names the interface uses, drawn in a given colour.
#include <QColor>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

namespace vantorel {

// Draws the named symbol fitted into rect; unknown names draw nothing.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);

// An icon of the named symbol in color, crisp at every device pixel ratio.
[[nodiscard]] QIcon symbolIcon(const QString& name, const QColor& color);

}  // namespace vantorel
