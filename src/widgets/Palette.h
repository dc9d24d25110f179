#pragma once
// The light appearance's colours and the few metrics every control shares. The app always runs in
// the light appearance, so these are constants rather than lookups into the user's theme.
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace vantorel::palette {

// A calm blue, the accent of filled buttons, switch tracks, slider fills and focus rings.
inline QColor accent() { return QColor::fromRgbF(0.0f, 0.48f, 1.0f); }
inline QColor accentHover() { return QColor::fromRgbF(0.10f, 0.55f, 1.0f); }
inline QColor accentPressed() { return QColor::fromRgbF(0.0f, 0.40f, 0.86f); }

// Label colours: dark, translucent so they sit on any material.
inline QColor label() { return QColor(0, 0, 0, 217); }
inline QColor secondaryLabel() { return QColor(0, 0, 0, 128); }
inline QColor destructive() { return QColor::fromRgbF(1.0f, 0.231f, 0.188f); }

// Bezels and tracks.
inline QColor controlFill() { return QColor(0, 0, 0, 14); }
inline QColor controlFillHover() { return QColor(0, 0, 0, 22); }
inline QColor controlFillPressed() { return QColor(0, 0, 0, 36); }
inline QColor hairline() { return QColor(0, 0, 0, 26); }
inline QColor trackOff() { return QColor(0, 0, 0, 28); }
inline QColor knob() { return QColor(255, 255, 255); }
inline QColor knobShadow() { return QColor(0, 0, 0, 60); }

// The focus ring: a soft halo of the accent drawn around a control's bezel.
inline QColor focusRing() {
  QColor ring = accent();
  ring.setAlphaF(0.5f);
  return ring;
}
inline constexpr double focusRingWidth = 3.0;
// Room kept free around a bezel so the focus ring is never clipped by the widget's edge.
inline constexpr int focusMargin = 3;

// Content of a disabled control is drawn at this opacity.
inline constexpr double disabledOpacity = 0.4;

// Draws a label's text in the secondary label colour (captions, value texts, the tagline).
inline void useSecondaryLabel(QWidget& text) {
  QPalette colours = text.palette();
  colours.setColor(QPalette::WindowText, secondaryLabel());
  text.setPalette(colours);
}

}  // namespace vantorel::palette
