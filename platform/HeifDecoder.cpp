#include "platform/HeifDecoder.h"

#include <libheif/heif.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include <QColorSpace>
#include <QPointF>

#include "platform/PngRows.h"

namespace vantorel {

namespace {

void ensureHeifInitialised() {
  // Registers the built-in codecs; reference counted by libheif and never undone, since the
  // decoder may be needed until the process ends.
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
}

struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

QColorSpace::TransferFunction transferFor(heif_transfer_characteristics transfer, float* gamma) {
  switch (transfer) {
    case heif_transfer_characteristic_linear:
      return QColorSpace::TransferFunction::Linear;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
      *gamma = 2.2f;
      return QColorSpace::TransferFunction::Gamma;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
      *gamma = 2.8f;
      return QColorSpace::TransferFunction::Gamma;
    default:
      // sRGB itself, and the video curves (BT.709, BT.601, BT.2020) that are shown on
      // displays as if they were sRGB; no tone mapping is attempted for PQ or HLG.
      return QColorSpace::TransferFunction::SRgb;
  }
}

// The colour space an nclx box describes, or an invalid one for sRGB and unspecified values
// (both mean "treat as sRGB", so no conversion is needed).
QColorSpace colorSpaceFromNclx(const heif_color_profile_nclx& nclx) {
  float gamma = 0;
  const auto transfer = transferFor(nclx.transfer_characteristics, &gamma);
  const bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                             nclx.color_primaries == heif_color_primaries_unspecified;
  if (srgbPrimaries && transfer == QColorSpace::TransferFunction::SRgb) return {};
  if (srgbPrimaries) return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
  if (nclx.color_primaries == heif_color_primaries_SMPTE_EG_432_1)
    return QColorSpace(QColorSpace::Primaries::DciP3D65, transfer, gamma);
  // Any other primaries: libheif has already decoded their chromaticities.
  const QPointF white(nclx.color_primary_white_x, nclx.color_primary_white_y);
  const QPointF red(nclx.color_primary_red_x, nclx.color_primary_red_y);
  const QPointF green(nclx.color_primary_green_x, nclx.color_primary_green_y);
  const QPointF blue(nclx.color_primary_blue_x, nclx.color_primary_blue_y);
  if (white.isNull() || red.isNull() || green.isNull() || blue.isNull()) return {};
  return QColorSpace(white, red, green, blue, transfer, gamma);
}

QColorSpace colorSpaceOf(const heif_image_handle* handle) {
  const auto type = heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_rICC || type == heif_color_profile_type_prof) {
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0 || size > (64u << 20)) return {};
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) return {};
    return QColorSpace::fromIccProfile(icc);
  }
  if (type == heif_color_profile_type_nclx) {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) return {};
    const QColorSpace space = colorSpaceFromNclx(*nclx);
    heif_nclx_color_profile_free(nclx);
    return space;
  }
  return {};
}

// libheif decodes a picture's tiles on threads of its own. More of them than the cores this
// process may run on (a pinned command-line run has one) only add switching between them.
int coresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return 1;
}

void releaseHeifImage(void* image) { heif_image_release(static_cast<heif_image*>(image)); }

}  // namespace

bool looksLikeHeif(const QByteArray& bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.constData() + 4, "ftyp", 4) != 0) return false;
  ensureHeifInitialised();
  const int probe = int(std::min<qsizetype>(bytes.size(), 4096));
  return heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), probe) != heif_filetype_no;
}

std::optional<QSize> heifPrimarySize(const QByteArray& bytes) {
  ensureHeifInitialised();
  std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
  if (!context ||
      heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code !=
          heif_error_Ok)
    return std::nullopt;
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
    return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
  return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
}

std::optional<QImage> decodeHeif(const QByteArray& bytes, int maxSide) {
  ensureHeifInitialised();
  std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
  if (!context) return std::nullopt;
  // libheif refuses oversized images while parsing, before any pixel memory exists; one more
  // than our own limit so that the exact-side check below decides the boundary.
  heif_context_set_maximum_image_size_limit(context.get(), maxSide + 1);
  static const int decodingThreads = std::min(coresAvailable(), 8);
  heif_context_set_max_decoding_threads(context.get(), decodingThreads);
  if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
          .code != heif_error_Ok)
    return std::nullopt;

  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
    return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);

  // The handle's size already has rotation and cropping applied; check it before decoding.
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
      qint64(width) * height > qint64(maxSide) * maxSide)
    return std::nullopt;

  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  if (!options) return std::nullopt;
  // Deeper-than-8-bit images are reduced by libheif; the final picture is 8-bit anyway.
  options->convert_hdr_to_8bit = 1;

  heif_image* decoded = nullptr;
  if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
              .code != heif_error_Ok ||
      !decoded)
    return std::nullopt;

  const int imageWidth = heif_image_get_width(decoded, heif_channel_interleaved);
  const int imageHeight = heif_image_get_height(decoded, heif_channel_interleaved);
  int stride = 0;
  uint8_t* pixels = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
  if (!pixels || imageWidth != width || imageHeight != height || stride < width * 4) {
    heif_image_release(decoded);
    return std::nullopt;
  }

  const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get());
  const bool premultipliedInFile = hasAlpha && heif_image_handle_is_premultiplied_alpha(handle.get());
  const QColorSpace space = colorSpaceOf(handle.get());
  const bool srgb = !space.isValid() || space == QColorSpace(QColorSpace::SRgb);
  // One pass over libheif's own buffer, in place, into the 32-bit pixels the rest of the system
  // draws: an opaque or already premultiplied picture only has its bytes reordered; straight
  // alpha is premultiplied on the way, unless its colours are still to be converted to sRGB,
  // which needs them straight.
  const bool multiply = hasAlpha && !premultipliedInFile && srgb;
  const bool straight = hasAlpha && !premultipliedInFile && !srgb;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + qsizetype(y) * stride;
    if (multiply) rgbaToPremultipliedArgb(row, reinterpret_cast<uint32_t*>(row), width);
    else rgbaToArgb(row, reinterpret_cast<uint32_t*>(row), width);
  }
  // The QImage borrows libheif's buffer and releases it when the last copy goes.
  QImage image(pixels, width, height, stride,
               straight ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied, releaseHeifImage, decoded);
  if (image.isNull()) {
    heif_image_release(decoded);
    return std::nullopt;
  }
  if (!srgb) image.setColorSpace(space);
  return image;
}

bool heifDecodesHevc() {
  ensureHeifInitialised();
  return heif_have_decoder_for_format(heif_compression_HEVC) != 0;
}

bool heifDecodesAv1() {
  ensureHeifInitialised();
  return heif_have_decoder_for_format(heif_compression_AV1) != 0;
}

}  // namespace vantorel
