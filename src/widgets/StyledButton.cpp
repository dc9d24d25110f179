/*
 * Sizes and paints a push button with an optional symbol before its title, leaving clicks and the
 * pressed state to QPushButton. sizeHint and paintEvent share metricsFor, iconSize and the current
 * font, and their width sums have to stay in step or titles get elided at the preferred size.
 * paintEvent works from the back forwards: bezel, symbol, title, then focus ring. bezelRect keeps
 * a focusMargin band free on all four sides.
 */
#include "widgets/StyledButton.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "raster/ContinuousRoundedRect.h"
#include "widgets/Fonts.h"
#include "widgets/Symbols.h"
#include "widgets/FocusRing.h"
#include "widgets/Palette.h"

namespace vantorel {
namespace {
constexpr int iconGap = 6;

struct Metrics {
  int bezelHeight;
  int horizontalPadding;
  double radius;
};

Metrics metricsFor(StyledButton::Size size) {
  if (size == StyledButton::Size::large) return {32, 14, 8};
  return {24, 10, 6};
}
}  // namespace

StyledButton::StyledButton(const QString& title, const QString& symbol, Style style, Size size, QWidget* parent)
    : QPushButton(title, parent), style_(style), size_(size), symbol_(symbol), focus_(new FocusHoverTracker(this)) {
  setFont(fonts::body());
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Changes the content colour of the bordered and borderless styles; the two prominent styles
// ignore it. No size depends on it, so a repaint is enough.
void StyledButton::setDestructive(bool destructive) {
  destructive_ = destructive;
  update();
}

void StyledButton::setSymbol(const QString& symbol) {
  symbol_ = symbol;
  // Gaining or losing a known symbol changes the preferred width, so the layout has to ask for
  // sizeHint again.
  updateGeometry();
  update();
}

int StyledButton::iconSize() const {
  // The symbol sits on the text like a glyph: a little taller than the capitals.
  return int(std::lround(QFontMetricsF(font()).height() * 1.15));
}

// For a regular button without a symbol, a title 61.2 wide gives 62 + 1 = 63, plus 20 of padding
// and the two focus margins. The height grows with the font: a font height of 17.3 rounds up to
// 18, and 18 + 8 = 26 beats the 24-pixel bezel.
QSize StyledButton::sizeHint() const {
  const Metrics m = metricsFor(size_);
  const QFontMetricsF fm(font());
  // Rounded up with a pixel to spare, so the title laid out at this width is never elided.
  int content = int(std::ceil(fm.horizontalAdvance(text()))) + 1;
  if (hasSymbol(symbol_)) content += iconSize() + (text().isEmpty() ? 0 : iconGap);
  const int height = std::max(m.bezelHeight, int(std::ceil(fm.height())) + 8);
  return {content + 2 * m.horizontalPadding + 2 * palette::focusMargin, height + 2 * palette::focusMargin};
}

// Leaves out title and symbol, so a layout may squeeze the button below its text width; paintEvent
// then elides the title. The height does not shrink.
QSize StyledButton::minimumSizeHint() const {
  const Metrics m = metricsFor(size_);
  return {2 * m.horizontalPadding + 2 * palette::focusMargin, sizeHint().height()};
}

QRectF StyledButton::bezelRect() const {
  const double margin = palette::focusMargin;
  return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

double StyledButton::cornerRadius() const { return metricsFor(size_).radius; }

QColor StyledButton::contentColor() const {
  switch (style_) {
    case Style::prominent:
      return Qt::white;
    case Style::whiteProminent:
      return Qt::black;
    case Style::bordered:
      return destructive_ ? palette::destructive() : palette::label();
    case Style::borderless:
      return destructive_ ? palette::destructive() : palette::accent();
  }
  return palette::label();
}

void StyledButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  // A disabled button counts as neither pressed nor hovered, so it is drawn with its resting fill,
  // dimmed by the opacity below.
  const bool pressed = enabled && isDown();
  const bool hovered = enabled && underMouse();
  const QRectF bezel = bezelRect();
  const double radius = cornerRadius();
  const QPainterPath shape = continuousRoundedRect(bezel, radius);

  if (!enabled) p.setOpacity(palette::disabledOpacity);
  switch (style_) {
    case Style::prominent: {
      QColor fill = pressed ? palette::accentPressed() : hovered ? palette::accentHover() : palette::accent();
      // A whisper of vertical shading gives the filled bezel some body without a visible gradient.
      QLinearGradient gradient(bezel.topLeft(), bezel.bottomLeft());
      gradient.setColorAt(0, fill.lighter(106));
      gradient.setColorAt(1, fill);
      // The shadow goes down first, shifted half a pixel, so the bezel painted over it leaves just
      // a thin lower edge showing.
      p.fillPath(continuousRoundedRect(bezel.translated(0, 0.5), radius), QColor(0, 0, 0, 30));
      p.fillPath(shape, gradient);
      break;
    }
    case Style::whiteProminent: {
      const QColor fill = pressed ? QColor(228, 228, 232) : hovered ? QColor(246, 246, 248) : QColor(255, 255, 255);
      p.fillPath(continuousRoundedRect(bezel.translated(0, 1), radius), QColor(0, 0, 0, 26));
      p.fillPath(shape, fill);
      break;
    }
    case Style::bordered: {
      const QColor fill = pressed ? palette::controlFillPressed() : hovered ? palette::controlFillHover() : palette::controlFill();
      p.fillPath(shape, fill);
      p.setPen(QPen(palette::hairline(), 0.8));
      p.setBrush(Qt::NoBrush);
      // Insetting by half the 0.8 pen keeps the stroke inside the bezel, and the radius shrinks
      // equally (6 becomes 5.6) so the corners stay parallel to the fill.
      p.drawPath(continuousRoundedRect(bezel.adjusted(0.4, 0.4, -0.4, -0.4), radius - 0.4));
      break;
    }
    case Style::borderless:
      // No bezel at rest; a faint one under the pointer so the button still answers it.
      if (pressed || hovered) p.fillPath(shape, pressed ? palette::controlFillPressed() : palette::controlFill());
      break;
  }

  QColor content = contentColor();
  if (pressed && (style_ == Style::borderless)) content.setAlphaF(content.alphaF() * 0.7f);

  const Metrics m = metricsFor(size_);
  const QFontMetricsF fm(font());
  const bool withIcon = hasSymbol(symbol_);
  const double icon = withIcon ? iconSize() : 0;
  // Mirrors the sum in sizeHint: a 120-pixel regular bezel with an 18-pixel icon leaves 120 - 20 -
  // 24 = 76 for the title. The floor of 0 covers a bezel narrower than its padding and icon.
  const double available = std::max(0.0, bezel.width() - 2 * m.horizontalPadding - (withIcon ? icon + iconGap : 0));
  const QString title = fm.elidedText(text(), Qt::ElideRight, available);
  const double textWidth = fm.horizontalAdvance(title);
  const double contentWidth = (withIcon ? icon + (title.isEmpty() ? 0 : iconGap) : 0) + textWidth;
  // Symbol and title are centred as one group. With an 18-pixel icon, the gap of 6 and a title 40
  // wide, the group is 64 wide; around a centre of 60 the icon starts at 28 and the title at 52.
  double x = bezel.center().x() - contentWidth / 2;
  if (withIcon) {
    paintSymbol(p, symbol_, QRectF(x, bezel.center().y() - icon / 2, icon, icon), content);
    x += icon + iconGap;
  }
  p.setFont(font());
  p.setPen(content);
  p.drawText(QRectF(x, bezel.top(), textWidth + 1, bezel.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);

  // Undoes the disabled dimming, so the ring does not inherit the opacity set for the bezel and
  // content.
  p.setOpacity(1);
  if (focus_->showsRing()) paintFocusRing(p, bezel, radius);
}

}  // namespace vantorel
