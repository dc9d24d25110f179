#include "codecs/TiffDecoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <QColorSpace>

#include "codecs/ExifOrientation.h"
#include "system/LargeBuffer.h"

namespace vantorel {
namespace {

using Outcome = TiffDeepDecode::Outcome;

// libtiff reads through these from the bytes in memory; it never writes or maps them.
struct MemoryFile {
  const QByteArray* bytes;
  toff_t at = 0;
};

tsize_t readMemory(thandle_t handle, tdata_t buffer, tsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  const auto total = toff_t(file->bytes->size());
  if (size <= 0 || file->at >= total) return 0;
  const auto count = std::min<toff_t>(toff_t(size), total - file->at);
  std::memcpy(buffer, file->bytes->constData() + file->at, size_t(count));
  file->at += count;
  return tsize_t(count);
}
tsize_t writeNothing(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = file->at;
  else if (whence == SEEK_END) base = toff_t(file->bytes->size());
  else if (whence != SEEK_SET) return toff_t(-1);
  // toff_t is unsigned: an offset that wraps round is a seek before the start.
  if (offset > toff_t(INT64_MAX) - base) return toff_t(-1);
  file->at = base + offset;
  return file->at;
}
int closeNothing(thandle_t) { return 0; }
toff_t memorySize(thandle_t handle) { return toff_t(static_cast<MemoryFile*>(handle)->bytes->size()); }
int mapNothing(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapNothing(thandle_t, tdata_t, toff_t) {}

struct CloseTiff {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, CloseTiff>;

TiffHandle openTiff(MemoryFile& file) {
  // libtiff prints its errors and warnings to standard error unless told otherwise; a damaged
  // file is reported by the outcome alone.
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  // "m": read through the procedures, never through a mapping of the bytes.
  return TiffHandle(TIFFClientOpen("", "rm", &file, readMemory, writeNothing, seekMemory, closeNothing, memorySize,
                                   mapNothing, unmapNothing));
}

// What the first directory says, for the kinds taken here; nothing for every other kind.
struct Layout {
  QSize size;
  int samples = 0;            // 1 grey, 3 RGB, 4 RGB and alpha
  bool premultiplied = false;  // alpha associated with the colours
  int orientation = 1;
  QByteArray icc;
};

std::optional<Layout> deepLayout(TIFF* tiff) {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photometric = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
    return std::nullopt;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  if (bits != 16 || format != SAMPLEFORMAT_UINT || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(tiff)) return std::nullopt;
  Layout layout;
  layout.size = QSize(int(std::min<uint32_t>(width, INT32_MAX)), int(std::min<uint32_t>(height, INT32_MAX)));
  layout.samples = samples;
  if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1) {
  } else if (photometric == PHOTOMETRIC_RGB && samples == 3) {
  } else if (photometric == PHOTOMETRIC_RGB && samples == 4) {
    uint16_t count = 0;
    uint16_t* extra = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &extra) || count != 1 || !extra) return std::nullopt;
    layout.premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  } else {
    return std::nullopt;
  }
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  layout.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  uint32_t iccLength = 0;
  void* icc = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0)
    layout.icc = QByteArray(static_cast<const char*>(icc), qsizetype(iccLength));
  return layout;
}

// Uncompressed strips have a known size: a file too short to hold them is refused before the
// picture is allocated.
bool uncompressedStripsFit(TIFF* tiff, const Layout& layout, qint64 fileSize) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_NONE) return true;
  const qint64 needed = qint64(layout.size.width()) * layout.samples * 2 * layout.size.height();
  qint64 held = 0;
  const uint32_t strips = TIFFNumberOfStrips(tiff);
  for (uint32_t strip = 0; strip < strips; ++strip) {
    const uint64_t offset = TIFFGetStrileOffset(tiff, strip), count = TIFFGetStrileByteCount(tiff, strip);
    if (offset > uint64_t(fileSize) || count > uint64_t(fileSize) - offset) return false;
    held += qint64(count);
  }
  return held >= needed;
}

// The band's 16-bit rows as Qt holds them, so that every later step is the very one Qt's reader
// and the image decoder would take over the whole picture.
QImage::Format bandFormat(const Layout& layout) {
  if (layout.samples == 1) return QImage::Format_Grayscale16;
  if (layout.samples == 3) return QImage::Format_RGBX64;
  return layout.premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
}

}  // namespace

std::optional<QSize> deepTiffSize(const QByteArray& bytes) {
  MemoryFile file{&bytes};
  const TiffHandle tiff = openTiff(file);
  if (!tiff) return std::nullopt;
  const auto layout = deepLayout(tiff.get());
  if (!layout) return std::nullopt;
  return layout->size;
}

TiffDeepDecode decodeDeepTiff(const QByteArray& bytes, int maxSide) {
  MemoryFile file{&bytes};
  const TiffHandle tiff = openTiff(file);
  if (!tiff) return {};  // Qt's reader says what is wrong with it
  const auto found = deepLayout(tiff.get());
  if (!found) return {};
  const Layout& layout = *found;
  const int width = layout.size.width(), height = layout.size.height();
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) return {Outcome::refused, {}};
  if (!uncompressedStripsFit(tiff.get(), layout, bytes.size())) return {Outcome::refused, {}};

  QColorSpace space;
  if (!layout.icc.isEmpty()) space = QColorSpace::fromIccProfile(layout.icc);
  const bool convert = space.isValid() && space != QColorSpace(QColorSpace::SRgb);

  QImage image = largeBufferImage(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {Outcome::refused, {}};
  // Bands of about 4 MB of 16-bit pixels: small beside the picture, large enough that the
  // conversions run over long stretches.
  const int bandRows = std::clamp(int((qint64(4) << 20) / (qint64(width) * 8)), 1, height);
  const qsizetype rowBytes = qsizetype(width) * layout.samples * 2;
  // Each row of the band leaves room for four channels, so three-channel rows can be spread in
  // place.
  const qsizetype bandStride = qsizetype(width) * 8;
  std::vector<uchar> band(size_t(bandStride) * size_t(bandRows));
  if (TIFFScanlineSize64(tiff.get()) != uint64_t(rowBytes)) return {Outcome::refused, {}};
  for (int top = 0; top < height; top += bandRows) {
    const int rows = std::min(bandRows, height - top);
    for (int i = 0; i < rows; ++i) {
      uchar* row = band.data() + qsizetype(i) * bandStride;
      if (TIFFReadScanline(tiff.get(), row, uint32_t(top + i), 0) < 0) return {Outcome::refused, {}};
      if (layout.samples == 3) {
        // RGB to RGBX, from the end backwards so nothing is overwritten before it is read.
        auto* channels = reinterpret_cast<quint16*>(row);
        for (int x = width - 1; x >= 0; --x) {
          channels[4 * x + 3] = 0xffff;
          channels[4 * x + 2] = channels[3 * x + 2];
          channels[4 * x + 1] = channels[3 * x + 1];
          channels[4 * x] = channels[3 * x];
        }
      }
    }
    QImage deep(band.data(), width, rows, bandStride, bandFormat(layout));
    QImage eight;
    if (convert) {
      deep.setColorSpace(space);
      // As the decoder converts a deep picture: in 16 bits, before premultiplying.
      eight = deep.convertToFormat(QImage::Format_RGBA64);
      eight.convertToColorSpace(QColorSpace::SRgb);
      eight.convertTo(QImage::Format_ARGB32_Premultiplied);
    } else {
      eight = deep.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (eight.isNull()) return {Outcome::refused, {}};
    for (int i = 0; i < rows; ++i) std::memcpy(image.scanLine(top + i), eight.constScanLine(i), size_t(width) * 4);
  }
  image.setColorSpace(QColorSpace::SRgb);
  return {Outcome::decoded, orientedByExif(std::move(image), layout.orientation)};
}

}  // namespace vantorel
