/*
 * Encodes an image as PNG in memory; a failed save gives nullopt, not partial bytes.
 */
#include "platform/PngEncoder.h"

#include <QBuffer>

namespace vantorel {

std::optional<QByteArray> encodePng(const QImage& image, int) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return bytes;
}

}  // namespace vantorel
