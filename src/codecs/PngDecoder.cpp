#include "codecs/PngDecoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <QColorSpace>
#include <QPointF>

#include "system/LargeBuffer.h"
#include "codecs/PngRows.h"

namespace vantorel {
namespace {

using Outcome = PngFastDecode::Outcome;

uint32_t bigEndian32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

bool isType(const uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

// What the chunks before the pixel data say about colour, with the precedence libpng and Qt's
// reader give them: an ICC profile over an sRGB chunk over a plain gamma.
struct ColourChunks {
  QByteArray iccCompressed;  // iCCP after its name and method byte
  bool hasIcc = false;
  bool hasSrgb = false;
  int srgbIntent = -1;
  uint32_t gamma = 0;  // gAMA × 100000
  bool hasGamma = false;
  bool hasChromaticities = false;
};

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The ICC profile inside an iCCP chunk, or nothing when it does not inflate. libdeflate needs
// the output size up front; profiles are small, so the buffer simply grows until it fits.
std::optional<QByteArray> inflateProfile(const QByteArray& compressed) {
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
  if (!d) return std::nullopt;
  for (size_t capacity = size_t(compressed.size()) * 4 + 4096; capacity <= (size_t(64) << 20); capacity *= 4) {
    QByteArray out(qsizetype(capacity), Qt::Uninitialized);
    size_t produced = 0;
    const auto result = libdeflate_zlib_decompress(d.get(), compressed.constData(), size_t(compressed.size()),
                                                   out.data(), capacity, &produced);
    if (result == LIBDEFLATE_SUCCESS) {
      out.truncate(qsizetype(produced));
      return out;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return std::nullopt;
  }
  return std::nullopt;
}

// The header checks libpng makes before accepting a profile; a profile it rejects is dropped
// and the sRGB or gamma chunk decides instead, a case left to Qt's reader.
bool libpngWouldAcceptProfile(const QByteArray& icc) {
  if (icc.size() < 132) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(icc.constData());
  if (bigEndian32(p) != uint32_t(icc.size())) return false;
  if (std::memcmp(p + 36, "acsp", 4) != 0) return false;
  if (std::memcmp(p + 16, "RGB ", 4) != 0) return false;
  const uint32_t tags = bigEndian32(p + 128);
  return tags <= uint32_t((icc.size() - 132) / 12);
}

// The colour space Qt's reader would tag the picture with; invalid for untagged or sRGB, and
// nothing when the combination of chunks is one this reader leaves to Qt's.
std::optional<QColorSpace> colourSpaceOf(const ColourChunks& chunks) {
  if (chunks.hasIcc) {
    // libpng keeps only the first of an ICC profile and an sRGB chunk; which one it keeps then
    // depends on their order, so that rare pairing goes to Qt's reader.
    if (chunks.hasSrgb) return std::nullopt;
    const auto icc = inflateProfile(chunks.iccCompressed);
    if (!icc || !libpngWouldAcceptProfile(*icc)) return std::nullopt;
    const QColorSpace space = QColorSpace::fromIccProfile(*icc);
    if (!space.isValid()) return std::nullopt;
    if (space == QColorSpace(QColorSpace::SRgb)) return QColorSpace();
    return space;
  }
  if (chunks.hasSrgb) {
    if (chunks.srgbIntent < 0 || chunks.srgbIntent > 3) return std::nullopt;
    // libpng checks a gamma that comes with an sRGB chunk against sRGB's own.
    if (chunks.hasGamma && (chunks.gamma < 45000 || chunks.gamma > 46000)) return std::nullopt;
    return QColorSpace();
  }
  if (chunks.hasChromaticities) return std::nullopt;  // primaries: left to Qt's reader
  if (chunks.hasGamma) {
    if (chunks.gamma < 16 || chunks.gamma > 625000000) return std::nullopt;
    return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma,
                       float(100000.0 / chunks.gamma));
  }
  return QColorSpace();
}

// Fuzzing builds skip the checksums: a fuzzer's mutations would almost never get past them, and
// the code behind them is what needs the damaged input.
bool checksumMatches(uint32_t computed, uint32_t stored) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  (void)computed, (void)stored;
  return true;
#else
  return computed == stored;
#endif
}

constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

PngFastDecode decodeCommonPng(const QByteArray& bytes, int maxSide) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const size_t size = size_t(bytes.size());
  const PngFastDecode refused{Outcome::refused, {}};
  const PngFastDecode notHandled{Outcome::notHandled, {}};
  if (size < 8 + 25 || std::memcmp(data, pngSignature, 8) != 0) return notHandled;

  // The header: the first chunk, always.
  if (bigEndian32(data + 8) != 13 || !isType(data + 12, "IHDR")) return notHandled;
  if (!checksumMatches(libdeflate_crc32(0, data + 12, 17), bigEndian32(data + 29))) return refused;
  const uint32_t width = bigEndian32(data + 16), height = bigEndian32(data + 20);
  const uint8_t depth = data[24], colourType = data[25];
  if (depth != 8 || (colourType != 2 && colourType != 6) || data[26] != 0 || data[27] != 0 || data[28] != 0)
    return notHandled;
  if (width == 0 || height == 0 || width > uint32_t(maxSide) || height > uint32_t(maxSide)) return refused;

  // The other chunks, to the end. The pixel data may be split over many IDAT chunks; one run of
  // them is the layout every writer makes, and the only one taken here.
  ColourChunks colour;
  std::vector<std::pair<const uint8_t*, size_t>> idat;
  size_t idatBytes = 0;
  bool idatEnded = false, sawEnd = false;
  for (size_t at = 33; at + 12 <= size;) {
    const uint32_t length = bigEndian32(data + at);
    const uint8_t* type = data + at + 4;
    if (length > 0x7fffffffu || size - at - 12 < length) return refused;  // cut short
    const uint8_t* body = type + 4;
    const bool critical = (type[0] & 0x20) == 0;
    const bool crcGood = checksumMatches(libdeflate_crc32(0, type, size_t(length) + 4), bigEndian32(body + length));
    if (!crcGood && critical) return refused;
    at += 12 + size_t(length);
    if (isType(type, "IDAT")) {
      if (idatEnded) return notHandled;
      idat.emplace_back(body, length);
      idatBytes += length;
      continue;
    }
    if (!idat.empty()) idatEnded = true;
    if (isType(type, "IEND")) {
      sawEnd = true;
      break;
    }
    if (critical) {
      if (isType(type, "PLTE") && idat.empty()) continue;  // a suggested palette, unused for RGB
      return refused;  // a second header, or a chunk no reader knows how to skip
    }
    if (!crcGood) continue;  // libpng drops damaged ancillary chunks
    if (isType(type, "tRNS")) return notHandled;  // a transparent colour key: Qt's reader
    if (!idat.empty()) continue;  // colour chunks after the pixels count for nothing
    if (isType(type, "iCCP")) {
      if (colour.hasIcc) continue;
      const void* nul = std::memchr(body, 0, std::min<size_t>(length, 80));
      if (!nul) continue;
      const size_t nameLength = size_t(static_cast<const uint8_t*>(nul) - body);
      if (nameLength == 0 || nameLength + 2 > length || body[nameLength + 1] != 0) continue;
      colour.hasIcc = true;
      colour.iccCompressed = QByteArray(reinterpret_cast<const char*>(body + nameLength + 2),
                                        qsizetype(length - nameLength - 2));
    } else if (isType(type, "sRGB")) {
      if (length != 1) continue;
      colour.hasSrgb = true;
      colour.srgbIntent = body[0];
    } else if (isType(type, "gAMA")) {
      if (length != 4) continue;
      colour.hasGamma = true;
      colour.gamma = bigEndian32(body);
    } else if (isType(type, "cHRM")) {
      colour.hasChromaticities = true;
    }
  }
  if (!sawEnd || idat.empty()) return refused;

  const std::optional<QColorSpace> space = colourSpaceOf(colour);
  if (!space) return notHandled;
  const bool srgb = !space->isValid();

  // The zlib wrapper is checked here and its deflate stream inflated raw, so that a bad Adler-32
  // checksum, which libpng only warns about once the rows are complete, can go to Qt's reader.
  if (idatBytes < 2 + 4) return refused;  // too short even for the zlib wrapper; nor is an empty join copied
  const uint8_t* stream = idat.front().first;
  std::vector<uint8_t> joined;
  if (idat.size() > 1) {
    joined.resize(idatBytes);
    size_t offset = 0;
    for (const auto& [chunk, length] : idat) {
      std::memcpy(joined.data() + offset, chunk, length);
      offset += length;
    }
    stream = joined.data();
  }
  const uint8_t method = stream[0], flags = stream[1];
  if ((method & 0x0f) != 8 || (method >> 4) > 7 || ((method << 8) | flags) % 31 != 0 || (flags & 0x20))
    return notHandled;

  const int bpp = colourType == 6 ? 4 : 3;
  const size_t rowBytes = size_t(width) * size_t(bpp);
  const size_t filteredBytes = (rowBytes + 1) * height;
  const size_t pixelBytes = size_t(width) * 4 * height;
  // The filtered rows are inflated into the tail of the picture's own buffer: each row is
  // unfiltered into a small row buffer and only then written over memory whose rows have all
  // been read, so the picture needs no second buffer of its size.
  const size_t bufferBytes = std::max(pixelBytes, filteredBytes);
  const QImage::Format format =
      srgb ? QImage::Format_ARGB32_Premultiplied : (bpp == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  QImage image = largeBufferImage(int(width), int(height), format, bufferBytes);
  if (image.isNull()) return refused;
  uint8_t* const buffer = image.bits();
  uint8_t* const filtered = buffer + (bufferBytes - filteredBytes);

  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return refused;
  size_t consumed = 0, produced = 0;
  const auto result = libdeflate_deflate_decompress_ex(decompressor.get(), stream + 2, idatBytes - 2, filtered,
                                                       filteredBytes, &consumed, &produced);
  // More data than the rows need: libpng warns and goes on, so Qt's reader decides.
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return notHandled;
  if (result != LIBDEFLATE_SUCCESS || produced != filteredBytes) return refused;
  if (consumed + 2 + 4 > idatBytes) return notHandled;
  if (!checksumMatches(libdeflate_adler32(1, filtered, filteredBytes), bigEndian32(stream + 2 + consumed)))
    return notHandled;

  // Three row buffers: the row above, and the pair being unfiltered.
  std::vector<uint8_t> rows(3 * rowBytes);
  uint8_t* prior = rows.data();
  uint8_t* first = prior + rowBytes;
  uint8_t* second = first + rowBytes;
  std::memset(prior, 0, rowBytes);
  const qsizetype stride = image.bytesPerLine();
  const PngRowKernels& kernels = pngRowKernels();
  const auto toPixels = bpp == 3 ? kernels.rgbToArgb : srgb ? kernels.rgbaToPremultipliedArgb : kernels.rgbaToArgb;
  const auto convert = [&](const uint8_t* unfiltered, uint32_t y) {
    toPixels(unfiltered, reinterpret_cast<uint32_t*>(buffer + qsizetype(y) * stride), int(width));
  };
  // A pair of rows is read whole before either is written, and the pixels of each row end no
  // later than the filtered data of the row after it begins.
  uint32_t y = 0;
  for (; y + 1 < height; y += 2) {
    const uint8_t* row0 = filtered + size_t(y) * (rowBytes + 1);
    const uint8_t* row1 = row0 + rowBytes + 1;
    if (!kernels.unfilterPair(row0[0], row1[0], row0 + 1, row1 + 1, prior, first, second, rowBytes, bpp))
      return refused;
    convert(first, y);
    convert(second, y + 1);
    std::swap(prior, second);
  }
  if (y < height) {
    const uint8_t* row = filtered + size_t(y) * (rowBytes + 1);
    if (!kernels.unfilter(row[0], row + 1, prior, first, rowBytes, bpp)) return refused;
    convert(first, y);
  }
  if (!srgb) image.setColorSpace(*space);
  return {Outcome::decoded, std::move(image)};
}

}  // namespace vantorel
