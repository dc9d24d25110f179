#include "window/ControlGroupBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "raster/ContinuousRoundedRect.h"
#include "widgets/Fonts.h"
#include "widgets/Symbols.h"
#include "widgets/Palette.h"

namespace vantorel {
namespace {

constexpr int cardPadding = 15;
// The panel's buttons keep room for their focus ring inside their frame; the card steps in by
// the same amount so that cards and button bezels line up.
constexpr int edgeInset = palette::focusMargin;
constexpr int spacing = 14;
constexpr double cornerRadius = 16;

// The header's symbol, drawn at the headline's size in the label colour.
class SymbolView : public QWidget {
 public:
  SymbolView(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
    const int side = QFontMetrics(fonts::headline()).height();
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, name_, QRectF(rect()), palette().color(QPalette::WindowText));
  }

 private:
  QString name_;
};

}  // namespace

ControlGroupBox::ControlGroupBox(const QString& title, const QString& systemImage,
                                 const std::vector<QWidget*>& content, QWidget* parent)
    : QWidget(parent), title_(title) {
  setAccessibleName(title);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(cardPadding + edgeInset, cardPadding, cardPadding + edgeInset, cardPadding);
  stack->setSpacing(spacing);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(6);
  header->addWidget(new SymbolView(systemImage, this));
  auto* label = new QLabel(title, this);
  label->setFont(fonts::headline());
  label->setTextFormat(Qt::PlainText);
  header->addWidget(label);
  header->addStretch();
  stack->addLayout(header);

  for (QWidget* control : content) stack->addWidget(control);
}

void ControlGroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Nothing but the sidebar lies behind the card, so its material is a light translucent fill.
  const QPainterPath card = continuousRoundedRect(QRectF(rect()).adjusted(edgeInset + 0.5, 0.5, -edgeInset - 0.5, -0.5), cornerRadius);
  painter.fillPath(card, QColor(255, 255, 255, 150));
  painter.setPen(QPen(QColor(255, 255, 255, 107), 0.7));
  painter.drawPath(card);
}

}  // namespace vantorel
