/*
 * Decodes a PNG held in memory by driving libpng's read calls and asking it to turn each colour
 * type and depth into four bytes a pixel. The entry point owns the libpng structs, the read cursor
 * and the result, while the inner read does the work that can fail. An error inside libpng jumps
 * back into that inner read, which returns false, so cleanup runs on one path either way.
 */
#include "codecs/LibpngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <QColorSpace>
#include <QPointF>

namespace vantorel {

namespace {

struct Source {
  const png_byte* data;
  size_t size;
  size_t at;
};

void readFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // The cursor stays at or below size, so the subtraction cannot wrap; a request for more than is
  // left ends the decode.
  if (length > source->size - source->at) png_error(png, "cut short");
  std::memcpy(out, source->data + source->at, length);
  source->at += length;
}

[[noreturn]] void fail(png_structp png, png_const_charp) {
  std::longjmp(*static_cast<std::jmp_buf*>(png_get_error_ptr(png)), 1);
}
void ignoreWarning(png_structp, png_const_charp) {}

// Everything that outlives a failed read: longjmp skips destructors, so nothing with one is
// made between setjmp and the end of reading; it only fills these.
struct Decode {
  QImage image;
  std::vector<png_bytep> rows;
  QColorSpace space;
};

// The colour space precedence of Qt's reader: an ICC profile, else an sRGB chunk, else a gamma.
void readColourSpace(png_structp png, png_infop info, Decode& decode) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && profile) {
    decode.space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength)));
    // An invalid profile falls through to the sRGB and gamma chunks.
    if (decode.space.isValid()) return;
  }
  int intent = 0;
  // The space stays invalid here, which the caller takes as nothing to tag.
  if (png_get_sRGB(png, info, &intent)) return;
  double gamma = 0;
  if (!png_get_gAMA(png, info, &gamma) || gamma <= 0) return;
  double white[2], red[2], green[2], blue[2];
  if (png_get_cHRM(png, info, &white[0], &white[1], &red[0], &red[1], &green[0], &green[1], &blue[0], &blue[1])) {
    decode.space = QColorSpace(QPointF(white[0], white[1]), QPointF(red[0], red[1]), QPointF(green[0], green[1]),
                               QPointF(blue[0], blue[1]), QColorSpace::TransferFunction::Gamma, float(1.0 / gamma));
    if (decode.space.isValid()) return;
  }
  // The chunk holds the encoding exponent and Qt wants the decoding one: 0.45455 in the file
  // becomes about 2.2.
  decode.space = QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, float(1.0 / gamma));
}

bool read(png_structp png, png_infop info, int maxSide, Decode& decode) {
  std::jmp_buf jump;
  // Must come before the first read, since fail jumps through this buffer, which lives only as
  // long as this call.
  png_set_error_fn(png, &jump, fail, ignoreWarning);
  if (setjmp(jump)) return false;
  // A larger picture fails inside png_read_info, before any pixel memory is allocated.
  png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  readColourSpace(png, info, decode);

  png_set_scale_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);  // only where there is no alpha channel
  png_set_interlace_handling(png);
  // Applies the transformations requested above to info, so the row size checked next is that of
  // the converted rows.
  png_read_update_info(png, info);
  // libpng writes straight into the image's scan lines, so its rows must be exactly four bytes a
  // pixel.
  if (png_get_rowbytes(png, info) != size_t(width) * 4) return false;

  decode.image = QImage(int(width), int(height), QImage::Format_RGBA8888);
  if (decode.image.isNull()) return false;
  decode.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) decode.rows[y] = decode.image.scanLine(int(y));
  // Takes all the row pointers at once because an interlaced picture is filled in over several
  // passes.
  png_read_image(png, decode.rows.data());
  // Up to the end chunk: a file cut after its pixels is still a file being written.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<QImage> decodePngWithLibpng(const QByteArray& bytes, int maxSide) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  Source source{reinterpret_cast<const png_byte*>(bytes.constData()), size_t(bytes.size()), 0};
  Decode decode;
  bool ok = false;
  if (info) {
    png_set_read_fn(png, &source, readFromMemory);
    ok = read(png, info, maxSide, decode);
  }
  // Reached after success and failure alike; info is null only when its own creation failed.
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok) return std::nullopt;
  if (decode.space.isValid()) decode.image.setColorSpace(decode.space);
  return std::move(decode.image);
}

}  // namespace vantorel
