#include "codecs/WebpDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include <QColorSpace>

#include "codecs/ExifOrientation.h"

namespace vantorel {

namespace {

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

QByteArrayView chunk(WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator iterator;
  if (!WebPDemuxGetChunk(demux, fourcc, 1, &iterator)) return {};
  const QByteArrayView bytes(reinterpret_cast<const char*>(iterator.chunk.bytes), qsizetype(iterator.chunk.size));
  WebPDemuxReleaseChunkIterator(&iterator);  // the bytes stay: they point into the file's data
  return bytes;
}

bool decodeStill(const WebPData& data, QImage& image) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bits();
  config.output.u.RGBA.stride = int(image.bytesPerLine());
  config.output.u.RGBA.size = size_t(image.sizeInBytes());
  // Anything short of the whole picture is a failure: a cut-off file gives no image.
  const bool decoded = WebPDecode(data.bytes, data.size, &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  return decoded;
}

bool decodeFirstFrame(const WebPData& data, QImage& image) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  // The decoder starts from a fully transparent canvas and blends or disposes each frame into
  // it, so pixels no frame covers are transparent rather than left over from memory.
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return false;
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas) return false;
  const size_t rowBytes = size_t(image.width()) * 4;
  for (int y = 0; y < image.height(); ++y) std::memcpy(image.scanLine(y), canvas + rowBytes * size_t(y), rowBytes);
  return true;
}

}  // namespace

std::optional<QImage> decodeWebp(const QByteArray& bytes, int maxSide) {
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
  // The demuxer parses the container whole; a file cut inside it is refused here.
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
  if (!demux) return std::nullopt;
  const int width = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  const int height = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) return std::nullopt;

  QImage image(width, height, QImage::Format_RGBA8888);
  if (image.isNull()) return std::nullopt;
  const bool animated = (flags & ANIMATION_FLAG) != 0;
  if (!(animated ? decodeFirstFrame(data, image) : decodeStill(data, image))) return std::nullopt;

  if (flags & EXIF_FLAG) image = orientedByExif(std::move(image), exifOrientation(chunk(demux.get(), "EXIF")));
  if (flags & ICCP_FLAG) {
    const QByteArrayView icc = chunk(demux.get(), "ICCP");
    const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(icc.data(), icc.size()));
    if (space.isValid()) image.setColorSpace(space);
  }
  return image;
}

}  // namespace vantorel
