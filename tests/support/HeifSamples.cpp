/*
 * Encodes a QImage to HEIF bytes in memory through libheif, with the alpha, colour profiles,
 * orientation and quality that the options ask for. The pixels are copied into a libheif image,
 * the profiles attached, and the encoded context written out through appendBytes. Having no
 * encoder for the format gives nullopt, whereas a failed encode gives an empty array.
 */
#include "tests/support/HeifSamples.h"

#include <cstring>

namespace vantorel {
namespace {

// userdata is the QByteArray handed to heif_context_write; appending keeps the result whole
// however many pieces arrive.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

std::optional<QByteArray> encodeHeifSample(const QImage& source, heif_compression_format format,
                                           const HeifSampleOptions& options) {
  if (!heif_have_encoder_for_format(format)) return std::nullopt;
  // This format holds straight alpha in R, G, B, A byte order on any machine, so the copy below
  // can go byte by byte.
  const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  const int channels = options.alpha ? 4 : 3;
  heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB,
                    options.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, rgba.width(), rgba.height(), 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  // Rows step by libheif's own stride, which may exceed width times channels. Without alpha the
  // fourth byte is dropped: pixel 2 reads bytes 8 to 10 and writes 6 to 8.
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* in = rgba.constScanLine(y);
    uint8_t* out = plane + y * stride;
    for (int x = 0; x < rgba.width(); ++x)
      for (int k = 0; k < channels; ++k) out[x * channels + k] = in[x * 4 + k];
  }
  if (!options.icc.isEmpty())
    heif_image_set_raw_color_profile(image, "prof", options.icc.constData(), size_t(options.icc.size()));
  heif_color_profile_nclx* nclx = nullptr;
  // Only the primaries vary; the sRGB transfer curve, BT.601 matrix and full range are fixed.
  // Unspecified primaries leave nclx null.
  if (options.nclxPrimaries != heif_color_primaries_unspecified) {
    nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_color_primaries(nclx, options.nclxPrimaries);
    heif_nclx_color_profile_set_transfer_characteristics(nclx, heif_transfer_characteristic_IEC_61966_2_1);
    heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6);
    nclx->full_range_flag = 1;
    heif_image_set_nclx_color_profile(image, nclx);
  }
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, format, &encoder);
  heif_encoder_set_lossy_quality(encoder, options.quality);
  heif_encoding_options* encoding = heif_encoding_options_alloc();
  encoding->image_orientation = options.orientation;
  // The options borrow this pointer, so nclx is freed only after the encode.
  encoding->output_nclx_profile = nclx;
  encoding->macOS_compatibility_workaround_no_nclx_profile = 0;  // otherwise no nclx box is written
  const heif_error encoded = heif_context_encode_image(context, image, encoder, encoding, nullptr);
  heif_encoding_options_free(encoding);
  heif_encoder_release(encoder);
  heif_image_release(image);
  if (nclx) heif_nclx_color_profile_free(nclx);
  QByteArray bytes;
  heif_writer writer{1, appendBytes};
  // The writer reads from the context, which is therefore freed last.
  if (encoded.code == heif_error_Ok) heif_context_write(context, &writer, &bytes);
  heif_context_free(context);
  return bytes;
}

}  // namespace vantorel
