#include "codecs/PngEncoder.h"

#include "codecs/DeflateBlocks.h"
#include "codecs/PngRowFilters.h"
#include "system/Workers.h"

// Sections: choosing each row's filter (the row kernels themselves are PngRowFilters');
// deflating a band and ending it on a byte boundary; joining the bands into one zlib stream;
// writing the chunks.
//
// Every row is Up- or Paeth-filtered, whichever leaves fewer non-zero bytes, and each band is
// deflated by libdeflate at a level chosen from how its filtered bytes look: measured on the
// export picture, that is both faster and smaller than Qt's writer and than zlib at levels 1–3.
// libdeflate always marks its last block final, so a band that is followed by another is walked
// once, block by block, to find where that last block starts and ends; its final bit is cleared
// and an empty stored block brings the band to a byte boundary, so the next band's bytes follow
// unchanged.

#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vantorel {
namespace {

// Each band is deflated at the level that buys the most bytes for its time, by how many of its
// filtered bytes are not zero (measured band by band on the export picture and on the exports of
// a 5120 × 2880 screenshot and of a photo-like one):
// - sparse (under 8 %: flat fills, sparse text, the frosted plate): level 6, 2–15 % smaller than
//   level 1 for a millisecond or two, since libdeflate's pass over mostly zeros is cheap at any level;
// - busy (8 to 33 %: a screenshot's text and detail): level 1, since level 6 is only 4 % smaller
//   there at three times the time (5–7 KB a band for 6–8 ms), about a quarter of the whole export;
// - dense (33 % or more: a photograph, a noisy wallpaper): level 2, mostly literals, 5 % smaller
//   than level 1 for 5 ms a band, where level 6 takes 31 ms for 3 % more.
constexpr int sparseBandLevel = 6;
constexpr int sparseBandNonZeroPercent = 8;
constexpr int busyBandLevel = 1;
constexpr int denseBandLevel = 2;
constexpr int denseBandNonZeroPercent = 33;
// Bands where nearly every row takes the Up filter and the steps left are not rare are dithered
// smooth layers (the backdrop's margins, the shadow): their ±1 steps leave repeats that the
// fastest level's single hash candidate misses and a lazy search over chains finds. On the export
// picture those are the top and bottom band, 17–20 % smaller at level 5 than at level 1; level 6
// would save them 4 % more but for under 1 KB a millisecond, the least of all the bands.
constexpr int smoothBandLevel = 5;
constexpr int smoothBandUpRowsPercent = 90;
constexpr int upFilter = 2;
constexpr std::size_t sampleBytes = 512;  // a stretch of 128 pixels in every 512 weighs the filters
constexpr int paethFilter = 4;
// The picture is always cut into the same bands, whatever the thread count, so the bytes depend
// only on the picture: the export, the clipboard copy and the command line with any -j agree.
// Sixteen bands keep four threads evenly loaded although rows differ in cost (flat margins
// against busy screenshot rows), and cost a single thread about 1 % in size against one band.
constexpr int fixedBands = 16;
// Bands smaller than this lose more to their fresh start than they gain from another thread.
constexpr std::size_t minBandBytes = 256 * 1024;
constexpr int maxThreads = 64;
constexpr std::size_t maxIdatChunk = 1 << 20;

// Up: the difference to the row above.
void upRow(const std::uint8_t* cur, const std::uint8_t* up, std::size_t bytes, std::uint8_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= bytes; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(c, u));
  }
#endif
  for (; i < bytes; ++i) out[i] = std::uint8_t(cur[i] - up[i]);
}

// How many bytes of a filtered row are not zero, fewer being better. On the rows this writer
// sees, that picks the filter deflate compresses best more often than the usual sum of absolute
// differences: a dithered smooth layer leaves sparse ±1 steps after Up, which that sum rates
// below Paeth's dense small values although deflate matches long runs of zeros much better.
std::size_t rowWeight(const std::uint8_t* row, std::size_t bytes) {
  std::size_t count = 0, i = 0;
#if defined(__SSE2__)
  // Zero bytes counted in byte lanes (a compare gives −1 for each), summed out before a lane can
  // wrap.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= bytes) {
    __m128i lanes = zero;
    for (int k = 0; k < 255 && i + 16 <= bytes; ++k, i += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), zero));
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
  count = i - count;
#endif
  for (; i < bytes; ++i) count += row[i] != 0;
  return count;
}

struct Source {
  const QImage* image = nullptr;
  bool premultiplied = false;
  bool opaque = false;
};

struct Band {
  int firstRow = 0;
  int endRow = 0;
  std::size_t rawBytes = 0;  // filtered bytes, filter type bytes included
  std::uint32_t adler = 1;
  std::vector<std::uint8_t> deflated;  // raw deflate, byte aligned, final only for the last band
  bool ok = false;
};

struct DeflaterDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Turns a complete stream into one that continues: the final bit of its last block is cleared and
// an empty stored block (what a zlib sync flush writes) ends it on a byte boundary.
bool makeContinuable(std::vector<std::uint8_t>& stream) {
  const auto last = findFinalDeflateBlock(stream.data(), stream.size());
  if (!last) return false;
  stream[last->start / 8] &= std::uint8_t(~(1u << (last->start % 8)));
  stream.resize((last->end + 7) / 8);
  const unsigned freeBits = unsigned((8 - last->end % 8) % 8);
  if (freeBits) stream.back() &= std::uint8_t((1u << (8 - freeBits)) - 1);
  // The stored block's three header bits are zero, as the padding bits after the end now are, so
  // they need a byte of their own only when fewer than three bits are left in the last byte.
  if (freeBits < 3) stream.push_back(0);
  for (std::uint8_t b : {0x00, 0x00, 0xff, 0xff}) stream.push_back(b);
  return true;
}

void encodeBand(const Source& source, bool lastBand, Band& band) noexcept {
  try {
    const QImage& image = *source.image;
    const PngRowFilters& filters = pngRowFilters();
    const int width = image.width();
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<std::uint32_t> up(static_cast<std::size_t>(width), 0), cur(static_cast<std::size_t>(width));
    if (band.firstRow > 0)
      filters.toStraightRgba(reinterpret_cast<const std::uint32_t*>(image.constScanLine(band.firstRow - 1)), width,
                     source.premultiplied, source.opaque, up.data());

    band.rawBytes = std::size_t(band.endRow - band.firstRow) * (rowBytes + 1);
    std::unique_ptr<std::uint8_t[]> filtered(new std::uint8_t[band.rawBytes]);
    std::vector<std::uint8_t> paethSample(rowBytes);
    std::uint8_t* out = filtered.get();
    int upRows = 0;
    std::size_t nonZero = 0, sampled = 0;  // over the stretches that weigh the filters
    for (int y = band.firstRow; y < band.endRow; ++y) {
      filters.toStraightRgba(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), width, source.premultiplied,
                     source.opaque, cur.data());
      const auto* c8 = reinterpret_cast<const std::uint8_t*>(cur.data());
      const auto* u8 = reinterpret_cast<const std::uint8_t*>(up.data());
      upRow(c8, u8, rowBytes, out + 1);
      // Rows of finely varied smooth colour (a dithered gradient) predict better from the row above.
      // The two filters are weighed on a quarter of the row, spread along it, so that Paeth, by
      // far the dearer, runs over the whole row only where it is kept.
      std::size_t upWeight = 0, paethWeight = 0;
      for (std::size_t at = 0; at < rowBytes; at += 4 * sampleBytes) {
        const std::size_t end = std::min(rowBytes, at + sampleBytes);
        filters.paethSpan(c8, u8, at, end, paethSample.data());
        upWeight += rowWeight(out + 1 + at, end - at);
        paethWeight += rowWeight(paethSample.data() + at, end - at);
        sampled += end - at;
      }
      nonZero += std::min(upWeight, paethWeight);
      if (upWeight < paethWeight) {
        *out = upFilter;
        ++upRows;
      } else {
        *out = paethFilter;
        filters.paethSpan(c8, u8, 0, rowBytes, out + 1);
      }
      out += rowBytes + 1;
      std::swap(cur, up);
    }
    band.adler = libdeflate_adler32(1, filtered.get(), band.rawBytes);

    const bool sparse = nonZero * 100 < sampled * sparseBandNonZeroPercent;
    const bool smooth = !sparse && upRows * 100 >= (band.endRow - band.firstRow) * smoothBandUpRowsPercent;
    const bool dense = nonZero * 100 >= sampled * denseBandNonZeroPercent;
    const int level = sparse ? sparseBandLevel : smooth ? smoothBandLevel : dense ? denseBandLevel : busyBandLevel;
    std::unique_ptr<libdeflate_compressor, DeflaterDeleter> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) return;
    // Left uninitialised: only the pages the compressor writes are ever touched.
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), band.rawBytes);
    std::unique_ptr<std::uint8_t[]> deflated(new std::uint8_t[bound]);
    const std::size_t size =
        libdeflate_deflate_compress(compressor.get(), filtered.get(), band.rawBytes, deflated.get(), bound);
    if (size == 0) return;
    filtered.reset();
    band.deflated.assign(deflated.get(), deflated.get() + size);
    if (!lastBand && !makeContinuable(band.deflated)) return;
    band.ok = true;
  } catch (const std::bad_alloc&) {
    band.ok = false;
  }
}

void appendBigEndian(QByteArray& out, std::uint32_t v) {
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char type[4], const char* data, std::size_t size) {
  appendBigEndian(out, std::uint32_t(size));
  const qsizetype typeAt = out.size();
  out.append(type, 4);
  out.append(data, qsizetype(size));
  appendBigEndian(out, libdeflate_crc32(0, out.constData() + typeAt, size + 4));
}

// The picture as 0xAARRGGBB words, premultiplied or straight, converting only formats that are
// not already laid out that way.
std::optional<QImage> wordImage(const QImage& image, Source& source) {
  switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
      source.premultiplied = true;
      return image;
    case QImage::Format_ARGB32:
      return image;
    case QImage::Format_RGB32:
      source.opaque = true;  // the top byte of an RGB32 word is not an alpha
      return image;
    default:
      break;
  }
  const bool premultipliedSource = image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
  source.premultiplied = premultipliedSource;
  QImage converted =
      image.convertToFormat(premultipliedSource ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
  if (converted.isNull()) return std::nullopt;
  return converted;
}

}  // namespace

std::optional<QByteArray> encodePng(const QImage& image, int threads) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  try {
    Source source;
    const auto words = wordImage(image, source);
    if (!words) return std::nullopt;
    source.image = &*words;

    const int height = words->height();
    const std::size_t rowBytes = std::size_t(words->width()) * 4 + 1;
    const std::size_t rowsPerMinBand = std::max<std::size_t>(1, minBandBytes / rowBytes);
    const int bandsByRows =
        int(std::min<std::size_t>(fixedBands, (std::size_t(height) + rowsPerMinBand - 1) / rowsPerMinBand));
    const int threadCount = std::clamp(threads, 1, maxThreads);
    const int bandCount = std::max(1, bandsByRows);

    std::vector<Band> bands(static_cast<std::size_t>(bandCount));
    for (int i = 0; i < bandCount; ++i) {
      bands[std::size_t(i)].firstRow = int(std::int64_t(height) * i / bandCount);
      bands[std::size_t(i)].endRow = int(std::int64_t(height) * (i + 1) / bandCount);
    }
    parallelFor(bandCount, threadCount, [&](int i) { encodeBand(source, i == bandCount - 1, bands[std::size_t(i)]); });
    if (!std::all_of(bands.begin(), bands.end(), [](const Band& b) { return b.ok; })) return std::nullopt;

    // zlib header: deflate with a 32 KiB window, default-level hint (an export's bands are
    // mostly sparse ones, deflated at level 6), no dictionary.
    QByteArray idat;
    std::size_t deflatedBytes = 0;
    for (const Band& b : bands) deflatedBytes += b.deflated.size();
    idat.reserve(qsizetype(deflatedBytes + 6));
    idat.append(char(0x78));
    idat.append(char(0x9c));
    std::uint32_t adler = 1;
    for (const Band& b : bands) {
      idat.append(reinterpret_cast<const char*>(b.deflated.data()), qsizetype(b.deflated.size()));
      adler = std::uint32_t(adler32_combine(adler, b.adler, z_off_t(b.rawBytes)));
    }
    appendBigEndian(idat, adler);
    bands.clear();

    QByteArray png;
    png.reserve(idat.size() + idat.size() / qsizetype(maxIdatChunk) * 12 + 64);
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, std::uint32_t(words->width()));
    appendBigEndian(header, std::uint32_t(height));
    header.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", header.constData(), std::size_t(header.size()));
    for (qsizetype at = 0; at < idat.size(); at += qsizetype(maxIdatChunk))
      appendChunk(png, "IDAT", idat.constData() + at, std::min<std::size_t>(maxIdatChunk, std::size_t(idat.size() - at)));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace vantorel
