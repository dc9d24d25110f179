#include "widgets/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>

namespace vantorel::fonts {
namespace {

// The body size the toolkit's 13-point text corresponds to: the system font's size, which on a
// default desktop (10 pt at 96 dpi) is 13.3 pixels. Kept within a sane band so a broken font
// setting cannot make the sidebar unusable.
struct Base {
  QFont font;
  double bodyPointSize = 10;
};

const Base& base() {
  static const Base b = [] {
    Base result;
    result.font = QGuiApplication::font();
    double size = result.font.pointSizeF();
    if (size <= 0) size = result.font.pixelSize() * 0.75;
    result.bodyPointSize = std::clamp(size, 8.0, 16.0);
    return result;
  }();
  return b;
}

// Points of the toolkit (logical pixels) to a font of the system family at the matching size.
QFont sized(double toolkitPoints, QFont::Weight weight = QFont::Normal) {
  QFont font = base().font;
  font.setPointSizeF(base().bodyPointSize * toolkitPoints / 13.0);
  font.setWeight(weight);
  return font;
}

}  // namespace

QFont headline() { return sized(13, QFont::DemiBold); }
QFont body() { return sized(13); }
QFont callout() { return sized(12); }
QFont footnote() { return sized(10); }

QString roundedFamily() {
  static const QString family = [] {
    const QStringList families = QFontDatabase::families();
    // Preferred faces first, then anything that calls itself rounded.
    for (const char* wanted : {"Nunito", "Varela Round", "M PLUS Rounded 1c", "Quicksand", "Comfortaa"}) {
      if (families.contains(QLatin1String(wanted), Qt::CaseInsensitive)) return QString::fromLatin1(wanted);
    }
    for (const QString& candidate : families) {
      if (candidate.contains(QLatin1String("Rounded"), Qt::CaseInsensitive)) return candidate;
    }
    return QString();
  }();
  return family;
}

QFont roundedTitle(double pointSize) {
  QFont font = sized(pointSize, QFont::DemiBold);
  const QString family = roundedFamily();
  if (!family.isEmpty()) font.setFamilies({family, base().font.family()});
  return font;
}

}  // namespace vantorel::fonts
