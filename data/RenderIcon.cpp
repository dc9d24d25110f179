// vantorel-render-icon: writes the application icon, the brand glyph, as square transparent PNGs
// for the icon theme. Run at build time, so the installed icons are always the glyph the panel
// draws.
//
//   vantorel-render-icon <output folder> <size>...
//
// writes <output folder>/<size>x<size>/vantorel.png for each size in pixels.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>
#include <optional>

#include "composition/BrandGlyph.h"

namespace {

// The glyph's card, mark and dot are fixed in points and only its tile scales, so a glyph
// painted straight into a small square would be all card. The icon is the glyph as the panel
// shows it, 74 points wide, scaled as a whole picture.
constexpr double glyphSide = 74;

// The icon theme takes sizes up to a few hundred pixels; anything else is a typo on the command
// line, not an icon.
constexpr int largestSize = 4096;

std::optional<int> parseSize(const QString& text) {
  bool ok = false;
  const int size = text.toInt(&ok);
  if (!ok || size < 1 || size > largestSize) return std::nullopt;
  return size;
}

QImage renderIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.scale(size / glyphSide, size / glyphSide);
  vantorel::BrandGlyph{}.paint(painter, QRectF(0, 0, glyphSide, glyphSide));
  painter.end();
  return image;
}

// QSaveFile: a failed write leaves no half-written icon behind for the install step to copy.
bool writePng(const QImage& image, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image.save(&file, "PNG")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: vantorel-render-icon <output folder> <size>...\n");
    return 2;
  }
  const QDir out(args.at(1));
  for (qsizetype i = 2; i < args.size(); ++i) {
    const auto size = parseSize(args.at(i));
    if (!size) {
      std::fprintf(stderr, "vantorel-render-icon: not an icon size: %s\n", qPrintable(args.at(i)));
      return 2;
    }
    const QString folder = QStringLiteral("%1x%1").arg(*size);
    const QString path = out.filePath(folder + QStringLiteral("/vantorel.png"));
    if (!out.mkpath(folder) || !writePng(renderIcon(*size), path)) {
      std::fprintf(stderr, "vantorel-render-icon: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
