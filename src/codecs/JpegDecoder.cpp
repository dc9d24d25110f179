#include "codecs/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include <QColorSpace>

#include "codecs/ExifOrientation.h"
#include "codecs/JpegMarkers.h"
#include "system/LargeBuffer.h"

namespace vantorel {
namespace {

using Outcome = JpegFastDecode::Outcome;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool dataEndedEarly = false;
};

[[noreturn]] void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// Warnings stay quiet. libjpeg warns when the data runs out, in the file or in a Huffman-coded
// scan, and would go on filling the rest of the picture with grey; a file still being written,
// or one whose frame claims more rows than it holds, must not pass for a picture, so either ends
// the decode there and then, before the rows the data never reached are even touched.
void onMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  const int code = errors->base.msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
    errors->dataEndedEarly = true;
    std::longjmp(errors->jump, 1);
  }
}

// How the stored components become 32-bit pixels.
enum class ColourModel { colour, grey, cmyk };

// What the decode needs to hand back across the jump; only plain values live in the frame that
// calls setjmp, so a jump out of libjpeg skips no destructor.
struct Decoding {
  const QByteArray* bytes = nullptr;
  const JpegMarkers* markers = nullptr;
  int maxSide = 0;
  const std::function<QSize(QSize)>* largestDraw = nullptr;
  QImage image;
  QByteArray icc;
  int orientation = 1;
  Outcome outcome = Outcome::refused;
};

// The files are Adobe's, whose CMYK is stored inverted (255 is no ink), so the ink-free colour
// of each channel is its value scaled by the black one's, as Qt's reader computes it.
void cmykToArgb(uchar* row, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, row += 4) {
    const unsigned k = row[3];
    const uchar r = uchar(k * row[0] / 255), g = uchar(k * row[1] / 255), b = uchar(k * row[2] / 255);
    row[0] = b;
    row[1] = g;
    row[2] = r;
    row[3] = 255;
  }
}

bool isSwapped(int orientation) { return orientation >= 5 && orientation <= 8; }

// Called from inside the decode, between libjpeg calls: it returns normally, so its objects are
// destroyed in the usual way. The EXIF block comes from the walk the caller made; the profile,
// which may span several segments, is put together by libjpeg.
void readMarkers(jpeg_decompress_struct& info, Decoding& d) {
  d.orientation = exifOrientation(d.markers->exif);
  JOCTET* profile = nullptr;
  unsigned int profileLength = 0;
  if (jpeg_read_icc_profile(&info, &profile, &profileLength) && profile) {
    d.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength));
    std::free(profile);
  }
}

int chooseReduction(const jpeg_decompress_struct& info, Decoding& d) {
  if (!d.largestDraw || !*d.largestDraw) return 1;
  // The caller thinks in the upright picture; the codec reduces the stored one.
  const QSize stored(int(info.image_width), int(info.image_height));
  const bool swapped = isSwapped(d.orientation);
  QSize drawn = (*d.largestDraw)(swapped ? stored.transposed() : stored);
  if (swapped) drawn.transpose();
  return jpegReductionFor(stored, drawn);
}

bool allocateImage(const jpeg_decompress_struct& info, Decoding& d) {
  d.image = largeBufferImage(int(info.output_width), int(info.output_height), QImage::Format_ARGB32_Premultiplied);
  return !d.image.isNull();
}

void decode(Decoding& d) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.emit_message = onMessage;
  errors.dataEndedEarly = false;
  jpeg_create_decompress(&info);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    d.outcome = Outcome::refused;
    return;
  }
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(d.bytes->constData()),
               static_cast<unsigned long>(d.bytes->size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    d.outcome = Outcome::refused;
    return;
  }
  ColourModel model;
  if (info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)) {
    model = ColourModel::colour;
  } else if (info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE) {
    model = ColourModel::grey;
  } else if (info.num_components == 4 && (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)) {
    model = ColourModel::cmyk;
  } else {
    jpeg_destroy_decompress(&info);
    d.outcome = Outcome::refused;  // no other colour model is written by anything that makes pictures
    return;
  }
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(d.maxSide) ||
      info.image_height > unsigned(d.maxSide)) {
    jpeg_destroy_decompress(&info);
    d.outcome = Outcome::refused;
    return;
  }
  readMarkers(info, d);
  // Qt's colour spaces hold RGB profiles only: a grey or CMYK profile would be misread as one.
  if (model != ColourModel::colour) d.icc.clear();
  info.scale_num = 1;
  info.scale_denom = unsigned(chooseReduction(info, d));
  // libjpeg's defaults otherwise (accurate integer transform, smooth chroma upsampling): at full
  // size the pixels are those Qt's reader gives.
  // ARGB32 in memory on little-endian machines, alpha 255; libjpeg-turbo spreads grey over the
  // three channels itself. CMYK has four bytes a pixel too, converted in place row by row.
  info.out_color_space = model == ColourModel::cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(&info);
  if (!allocateImage(info, d)) {
    jpeg_destroy_decompress(&info);
    d.outcome = Outcome::refused;
    return;
  }
  jpeg_start_decompress(&info);
  uchar* const bits = d.image.bits();
  const qsizetype stride = d.image.bytesPerLine();
  JSAMPROW rows[16];
  while (info.output_scanline < info.output_height) {
    const int batch = std::min<int>(16, int(info.output_height - info.output_scanline));
    for (int i = 0; i < batch; ++i) rows[i] = bits + qsizetype(info.output_scanline + unsigned(i)) * stride;
    const JDIMENSION read = jpeg_read_scanlines(&info, rows, JDIMENSION(batch));
    if (read == 0) break;
    if (model == ColourModel::cmyk)
      for (JDIMENSION i = 0; i < read; ++i) cmykToArgb(rows[i], info.output_width);
  }
  const bool complete = info.output_scanline == info.output_height;
  if (complete) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  d.outcome = complete && !errors.dataEndedEarly ? Outcome::decoded : Outcome::refused;
}

}  // namespace

int jpegReductionFor(QSize size, QSize drawn) {
  if (drawn.isEmpty()) return 1;
  int reduction = 1;
  // libjpeg rounds reduced sizes up.
  for (int next = 2; next <= 8; next *= 2) {
    const int w = (size.width() + next - 1) / next, h = (size.height() + next - 1) / next;
    if (w < drawn.width() || h < drawn.height()) break;
    reduction = next;
  }
  return reduction;
}

JpegFastDecode decodeColourJpeg(const QByteArray& bytes, const JpegMarkers& markers, int maxSide,
                                const std::function<QSize(QSize)>& largestDraw) {
  Decoding d;
  d.bytes = &bytes;
  d.markers = &markers;
  d.maxSide = maxSide;
  d.largestDraw = &largestDraw;
  decode(d);
  if (d.outcome != Outcome::decoded) return {d.outcome, {}};
  if (!d.icc.isEmpty()) {
    const QColorSpace space = QColorSpace::fromIccProfile(d.icc);
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) d.image.setColorSpace(space);
  }
  return {Outcome::decoded, orientedByExif(std::move(d.image), d.orientation)};
}

}  // namespace vantorel
