#pragma once
// Our own vector icons for the symbol names the interface uses, drawn in a given colour.
#include <QColor>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

namespace vantorel {

// Monochrome draws every part of a symbol in the colour; hierarchical draws its secondary parts
// (a tray behind an arrow, a card behind a photo) at reduced opacity, for group headers.
enum class SymbolMode { monochrome, hierarchical };

// Whether name is one of the symbols drawn here.
[[nodiscard]] bool hasSymbol(const QString& name);

// Draws the named symbol fitted into the largest square centred in rect; unknown names draw nothing.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color,
                 SymbolMode mode = SymbolMode::monochrome);

// An icon of the named symbol in color that paints at the requested size and device pixel ratio,
// so it is crisp everywhere; a null icon for an unknown name.
[[nodiscard]] QIcon symbolIcon(const QString& name, const QColor& color, SymbolMode mode = SymbolMode::monochrome);

}  // namespace vantorel
