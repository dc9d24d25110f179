#include "platform/ImageDecoder.h"

#include "platform/FileRead.h"

namespace vantorel {

std::optional<QImage> decodeImage(const QByteArray& bytes) {
  QImage image;
  if (!image.loadFromData(bytes)) return std::nullopt;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> loadImage(const QString& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) return std::nullopt;
  return decodeImage(*bytes);
}

QStringList decodableImageExtensions() { return {"png", "jpg", "jpeg", "heic"}; }

}  // namespace vantorel
