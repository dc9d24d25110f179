/*
 * Finds an image in drag or clipboard data by trying a local file, then encoded bytes, then Qt's
 * own image object. mayCarryImage checks for the same three sources without decoding, so it can
 * say yes where imageFromMimeData later gives nothing.
 */
#include "window/MimeImage.h"

#include <QMimeData>
#include <QUrl>

#include "system/FilePath.h"
#include "codecs/ImageDecoder.h"

namespace vantorel {
namespace {

std::optional<QString> firstLocalFile(const QMimeData& data) {
  if (!data.hasUrls()) return std::nullopt;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) return pathFromFileUrl(url);
  }
  return std::nullopt;
}

QStringList imageFormats(const QMimeData& data) {
  QStringList formats;
  for (const QString& format : data.formats()) {
    if (format.startsWith(QLatin1String("image/"))) formats << format;
  }
  // PNG first: it is what screenshot tools and our own copy put there, and it is lossless.
  std::stable_sort(formats.begin(), formats.end(), [](const QString& a, const QString& b) {
    // Only PNG moves; the stable sort keeps the other formats in the order the source offered
    // them.
    return a == QLatin1String("image/png") && b != QLatin1String("image/png");
  });
  return formats;
}

}  // namespace

bool mayCarryImage(const QMimeData& data) {
  return firstLocalFile(data).has_value() || !imageFormats(data).isEmpty() || data.hasImage();
}

std::optional<QImage> imageFromMimeData(const QMimeData& data) {
  // A local file settles the result: if it fails to load, the image data is not tried.
  if (const auto path = firstLocalFile(data)) return loadImage(*path);
  for (const QString& format : imageFormats(data)) {
    if (auto image = decodeImage(data.data(format))) return image;
  }
  if (data.hasImage()) {
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (!image.isNull()) return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return std::nullopt;
}

}  // namespace vantorel
