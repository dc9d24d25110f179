/*
 * Derives each text style from the application's current font, changing only its pixel size and
 * weight.
 */
#include "platform/Fonts.h"

#include <QGuiApplication>

namespace vantorel::fonts {
namespace {
QFont sized(double pixelSize, QFont::Weight weight = QFont::Normal) {
  QFont font = QGuiApplication::font();
  // The cast truncates, so adding 0.5 first rounds to the nearest pixel: 12.6 gives 13.
  font.setPixelSize(int(pixelSize + 0.5));
  font.setWeight(weight);
  return font;
}
}  // namespace

QFont headline() { return sized(13, QFont::DemiBold); }
QFont body() { return sized(13); }
QFont callout() { return sized(12); }
QFont footnote() { return sized(10); }
QFont roundedTitle(double pointSize) { return sized(pointSize, QFont::DemiBold); }

}  // namespace vantorel::fonts
