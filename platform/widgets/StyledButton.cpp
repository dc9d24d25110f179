/*
 * Stores a push button's style, size, symbol and destructive flag; the title goes to QPushButton,
 * and setters replace stored values.
 */
#include "platform/widgets/StyledButton.h"

namespace vantorel {

StyledButton::StyledButton(const QString& title, const QString& symbol, Style style, Size size, QWidget* parent)
    : QPushButton(title, parent), style_(style), size_(size), symbol_(symbol) {}

void StyledButton::setDestructive(bool destructive) { destructive_ = destructive; }

void StyledButton::setSymbol(const QString& symbol) { symbol_ = symbol; }

}  // namespace vantorel
