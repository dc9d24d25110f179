#include "codecs/QtReaderDecode.h"

#include <QBuffer>
#include <QImageReader>

#include "codecs/DecodeLimits.h"
#include "codecs/QtReaderChecks.h"
#include "codecs/ReaderMessages.h"

namespace vantorel {

namespace {

// Qt's readers refuse any image buffer above 256 MB unless told otherwise. Allow the largest
// accepted picture in the deepest format a reader produces here (16 bits per channel, RGBA).
constexpr int readerAllocationLimitMb = int((qint64(maxDecodedImageSide) * maxDecodedImageSide * 8) >> 20);

// Runs read on a reader over the bytes, which the buffer shares rather than copies.
template <typename Read>
auto withReader(const QByteArray& bytes, const QByteArray& readerName, Read read)
    -> decltype(read(std::declval<QImageReader&>())) {
  const ReaderMessageScope messages;
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, readerName);
  return read(reader);
}

}  // namespace

std::optional<QImage> decodeWithQt(const QByteArray& bytes, const QByteArray& readerName) {
  return withReader(bytes, readerName, [&](QImageReader& reader) -> std::optional<QImage> {
    // The TIFF reader applies the file's orientation tag itself when asked to.
    reader.setAutoTransform(true);
    reader.setAllocationLimit(readerAllocationLimitMb);
    // Reading the header only; a file whose header cannot be read is damaged.
    if (!withinDecodeLimits(reader.size())) return std::nullopt;
    if (readerName == "bmp" && !bmpHasAllPixels(bytes)) return std::nullopt;
    if (readerName == "gif" && !gifFirstFrameFits(bytes)) return std::nullopt;
    QImage image;
    // The header's size is a reader's claim, not a promise: check what actually came out.
    if (!reader.read(&image) || !withinDecodeLimits(image.size())) return std::nullopt;
    return image;
  });
}

QtReaderHeader qtReaderHeader(const QByteArray& bytes, const QByteArray& readerName) {
  return withReader(bytes, readerName, [](QImageReader& reader) {
    return QtReaderHeader{reader.size(), reader.imageFormat()};
  });
}

}  // namespace vantorel
