#pragma once
// The formats this system has no decoder of its own for (GIF, BMP, and the TIFF kinds its own
// decoder leaves), read by Qt's image readers with their size checked before any pixel
// memory is allocated. Internal to the image decoder.
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace vantorel {

// As the reader gives it: any format, any colour space. readerName is Qt's name of the format.
[[nodiscard]] std::optional<QImage> decodeWithQt(const QByteArray& bytes, const QByteArray& readerName);

// What the reader's header pass says; an invalid format when it cannot tell.
struct QtReaderHeader {
  QSize size;
  QImage::Format format = QImage::Format_Invalid;
};
[[nodiscard]] QtReaderHeader qtReaderHeader(const QByteArray& bytes, const QByteArray& readerName);

}  // namespace vantorel
