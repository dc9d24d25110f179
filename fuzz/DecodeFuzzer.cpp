// Bytes from the fuzzer straight into the decoder: every reader it can reach (PNG, JPEG, GIF,
// BMP, WebP, TIFF, HEIF) sees damaged input. The only acceptable outcomes are an image within
// the size limit or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QCoreApplication>
#include <QImage>

#include "codecs/DecodePeak.h"
#include "codecs/ImageDecoder.h"

namespace {

// Damaged files make the readers warn on every run; the warnings would drown the fuzzer's output.
void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qInstallMessageHandler(dropMessages);
  // The image format plugins (WebP, TIFF) are found through the application object.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No copy: a read past the fuzzer's buffer is caught by the address sanitizer.
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  // The composer sizes its memory reservation from the header before decoding.
  if (const auto peak = vantorel::decodePeakBytes(bytes); peak && *peak <= 0) std::abort();
  if (const auto image = vantorel::decodeImage(bytes)) {
    if (image->isNull() || image->width() > vantorel::maxDecodedImageSide ||
        image->height() > vantorel::maxDecodedImageSide ||
        image->format() != QImage::Format_ARGB32_Premultiplied)
      std::abort();
  }
  return 0;
}
