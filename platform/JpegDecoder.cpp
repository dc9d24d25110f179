#include "platform/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include <QByteArrayView>
#include <QColorSpace>

#include "platform/ExifOrientation.h"
#include "platform/LargeBuffer.h"

namespace vantorel {
namespace {

using Outcome = JpegFastDecode::Outcome;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool dataEndedEarly = false;
};

[[noreturn]] void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// Warnings stay quiet. libjpeg only warns when the data runs out, in the file or in a scan,
// and fills the rest of the picture with grey; a file still being written, or one whose frame
// claims more rows than it holds, must not pass for a picture, so those two count.
void onMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  const int code = errors->base.msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) errors->dataEndedEarly = true;
}

// What the decode needs to hand back across the jump; only plain values live in the frame that
// calls setjmp, so a jump out of libjpeg skips no destructor.
struct Decoding {
  const QByteArray* bytes = nullptr;
  int maxSide = 0;
  const std::function<QSize(QSize)>* largestDraw = nullptr;
  QImage image;
  QByteArray icc;
  int orientation = 1;
  Outcome outcome = Outcome::refused;
};

bool isSwapped(int orientation) { return orientation >= 5 && orientation <= 8; }

// Called from inside the decode, between libjpeg calls: it returns normally, so its objects are
// destroyed in the usual way.
void readMarkers(jpeg_decompress_struct& info, Decoding& d) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1 && marker->data_length > 6 &&
        std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
      d.orientation = exifOrientation(
          QByteArrayView(reinterpret_cast<const char*>(marker->data), qsizetype(marker->data_length)));
      break;
    }
  }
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
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    d.outcome = Outcome::refused;
    return;
  }
  if (info.num_components != 3 || (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB)) {
    jpeg_destroy_decompress(&info);
    d.outcome = Outcome::notHandled;
    return;
  }
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(d.maxSide) ||
      info.image_height > unsigned(d.maxSide)) {
    jpeg_destroy_decompress(&info);
    d.outcome = Outcome::refused;
    return;
  }
  readMarkers(info, d);
  info.scale_num = 1;
  info.scale_denom = unsigned(chooseReduction(info, d));
  // libjpeg's defaults otherwise (accurate integer transform, smooth chroma upsampling): at full
  // size the pixels are those Qt's reader gives.
  info.out_color_space = JCS_EXT_BGRA;  // ARGB32 in memory on little-endian machines, alpha 255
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
    if (jpeg_read_scanlines(&info, rows, JDIMENSION(batch)) == 0) break;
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

JpegFastDecode decodeColourJpeg(const QByteArray& bytes, int maxSide, const std::function<QSize(QSize)>& largestDraw) {
  Decoding d;
  d.bytes = &bytes;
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
