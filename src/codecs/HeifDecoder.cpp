#include "codecs/HeifDecoder.h"

#include <dlfcn.h>
#include <libheif/heif.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <QColorSpace>
#include <QPointF>

#include "system/LargeBuffer.h"
#include "codecs/PngRows.h"

namespace vantorel {

namespace {

// libheif and the codecs it links (HEVC and AV1 decoders and encoders) cost every process that
// links them about 5 ms to load and initialise, most of a command-line run's start for a PNG or
// JPEG. They are loaded on the first HEIF-family file instead.
#define VANTOREL_HEIF_FUNCTIONS(X) \
  X(heif_check_filetype) \
  X(heif_context_alloc) \
  X(heif_context_free) \
  X(heif_context_get_primary_image_handle) \
  X(heif_context_read_from_memory_without_copy) \
  X(heif_context_set_max_decoding_threads) \
  X(heif_context_set_maximum_image_size_limit) \
  X(heif_decode_image) \
  X(heif_decoding_options_alloc) \
  X(heif_decoding_options_free) \
  X(heif_have_decoder_for_format) \
  X(heif_image_get_bits_per_pixel_range) \
  X(heif_image_get_height) \
  X(heif_image_get_plane) \
  X(heif_image_get_width) \
  X(heif_image_handle_get_chroma_bits_per_pixel) \
  X(heif_image_handle_get_color_profile_type) \
  X(heif_image_handle_get_luma_bits_per_pixel) \
  X(heif_image_handle_get_height) \
  X(heif_image_handle_get_nclx_color_profile) \
  X(heif_image_handle_get_raw_color_profile) \
  X(heif_image_handle_get_raw_color_profile_size) \
  X(heif_image_handle_get_width) \
  X(heif_image_handle_has_alpha_channel) \
  X(heif_image_handle_is_premultiplied_alpha) \
  X(heif_image_handle_release) \
  X(heif_image_release) \
  X(heif_init) \
  X(heif_nclx_color_profile_free)

struct Libheif {
#define VANTOREL_HEIF_POINTER(name) decltype(&::name) name = nullptr;
  VANTOREL_HEIF_FUNCTIONS(VANTOREL_HEIF_POINTER)
#undef VANTOREL_HEIF_POINTER
};

// The loaded library, or null when it or one of its functions is missing (then no HEIF-family
// file decodes, as with a libheif that has no decoder for it). Loaded and initialised once, and
// never unloaded: the decoder may be needed until the process ends.
const Libheif* loadLibheif() {
  static const Libheif* const loaded = []() -> const Libheif* {
    void* library = ::dlopen(VANTOREL_LIBHEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static Libheif functions;
    bool complete = true;
#define VANTOREL_HEIF_BIND(name)                                                 \
  functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  complete = complete && functions.name != nullptr;
    VANTOREL_HEIF_FUNCTIONS(VANTOREL_HEIF_BIND)
#undef VANTOREL_HEIF_BIND
    if (!complete) return nullptr;
    // Registers the built-in codecs; reference counted by libheif and never undone.
    functions.heif_init(nullptr);
    return &functions;
  }();
  return loaded;
}

// Only called once loadLibheif has succeeded.
const Libheif& api() { return *loadLibheif(); }

struct ContextDeleter {
  void operator()(heif_context* context) const { api().heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { api().heif_image_handle_release(handle); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { api().heif_decoding_options_free(options); }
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
  const auto type = api().heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_rICC || type == heif_color_profile_type_prof) {
    const size_t size = api().heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0 || size > (64u << 20)) return {};
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    if (api().heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) return {};
    return QColorSpace::fromIccProfile(icc);
  }
  if (type == heif_color_profile_type_nclx) {
    heif_color_profile_nclx* nclx = nullptr;
    if (api().heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) return {};
    const QColorSpace space = colorSpaceFromNclx(*nclx);
    api().heif_nclx_color_profile_free(nclx);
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

void releaseHeifImage(void* image) { api().heif_image_release(static_cast<heif_image*>(image)); }

struct ImageDeleter {
  void operator()(heif_image* image) const { api().heif_image_release(image); }
};

// libheif's planar RGB, the form its decoders' output reaches in one conversion (or none, for a
// picture coded as RGB), turned into the system's pixels in one pass. Interleaved RGBA costs
// libheif a second pass of its own over the whole picture (about 20 ms of a 2880 × 1800
// screenshot on one core) and gives the same values. Unsuitable when the planes are not the
// expected 8-bit ones, and then the interleaved form is to be asked for instead.
enum class PlanarDecode { done, failed, unsuitable };
PlanarDecode planarDecode(const heif_image_handle* handle, const heif_decoding_options* options, int width, int height,
                          bool hasAlpha, bool multiply, QImage::Format format, QImage& image) {
  heif_image* raw = nullptr;
  if (api().heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_444, options).code != heif_error_Ok || !raw)
    return PlanarDecode::failed;
  std::unique_ptr<heif_image, ImageDeleter> decoded(raw);
  struct Plane {
    const uint8_t* bytes = nullptr;
    int stride = 0;
  };
  auto plane = [&](heif_channel channel) -> std::optional<Plane> {
    Plane p;
    p.bytes = api().heif_image_get_plane(decoded.get(), channel, &p.stride);
    if (!p.bytes || api().heif_image_get_bits_per_pixel_range(decoded.get(), channel) != 8 ||
        api().heif_image_get_width(decoded.get(), channel) != width ||
        api().heif_image_get_height(decoded.get(), channel) != height || p.stride < width)
      return std::nullopt;
    return p;
  };
  const auto r = plane(heif_channel_R), g = plane(heif_channel_G), b = plane(heif_channel_B);
  const auto a = hasAlpha ? plane(heif_channel_Alpha) : std::optional<Plane>(Plane{});
  if (!r || !g || !b || !a) return PlanarDecode::unsuitable;
  // Made only now, so that it may take the memory the decoder has just let go, and on huge pages
  // where it is fresh memory, as the other decoders' pictures are.
  image = largeBufferImage(width, height, format);
  if (image.isNull()) return PlanarDecode::failed;
  auto row = [](const Plane& p, int y) { return p.bytes + qsizetype(y) * p.stride; };
  const PngRowKernels& kernels = pngRowKernels();
  const auto toPixels = multiply ? kernels.rgbaToPremultipliedArgb : kernels.rgbaToArgb;
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
    auto* bytes = reinterpret_cast<uint8_t*>(out);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // An opaque pixel's four bytes in memory are blue, green, red and 255.
    if (!hasAlpha) {
      kernels.interleavePlanes(row(*b, y), row(*g, y), row(*r, y), nullptr, bytes, width);
      continue;
    }
#endif
    kernels.interleavePlanes(row(*r, y), row(*g, y), row(*b, y), hasAlpha ? row(*a, y) : nullptr, bytes, width);
    toPixels(bytes, out, width);
  }
  return PlanarDecode::done;
}

// libheif's interleaved RGBA, converted in place in its own buffer, which the picture then
// borrows until its last copy goes.
std::optional<QImage> interleavedDecode(const heif_image_handle* handle, const heif_decoding_options* options, int width,
                                        int height, bool multiply, QImage::Format format) {
  heif_image* decoded = nullptr;
  if (api().heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options).code !=
          heif_error_Ok ||
      !decoded)
    return std::nullopt;
  const int imageWidth = api().heif_image_get_width(decoded, heif_channel_interleaved);
  const int imageHeight = api().heif_image_get_height(decoded, heif_channel_interleaved);
  int stride = 0;
  uint8_t* pixels = api().heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
  if (!pixels || imageWidth != width || imageHeight != height || stride < width * 4) {
    api().heif_image_release(decoded);
    return std::nullopt;
  }
  const PngRowKernels& kernels = pngRowKernels();
  const auto toPixels = multiply ? kernels.rgbaToPremultipliedArgb : kernels.rgbaToArgb;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + qsizetype(y) * stride;
    toPixels(row, reinterpret_cast<uint32_t*>(row), width);
  }
  QImage image(pixels, width, height, stride, format, releaseHeifImage, decoded);
  if (image.isNull()) {
    api().heif_image_release(decoded);
    return std::nullopt;
  }
  return image;
}

}  // namespace

bool looksLikeHeif(const QByteArray& bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.constData() + 4, "ftyp", 4) != 0 || !loadLibheif()) return false;
  const int probe = int(std::min<qsizetype>(bytes.size(), 4096));
  return api().heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), probe) != heif_filetype_no;
}

std::optional<QSize> heifPrimarySize(const QByteArray& bytes) {
  if (!loadLibheif()) return std::nullopt;
  std::unique_ptr<heif_context, ContextDeleter> context(api().heif_context_alloc());
  if (!context ||
      api().heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code !=
          heif_error_Ok)
    return std::nullopt;
  heif_image_handle* rawHandle = nullptr;
  if (api().heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
    return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
  return QSize(api().heif_image_handle_get_width(handle.get()), api().heif_image_handle_get_height(handle.get()));
}

std::optional<QImage> decodeHeif(const QByteArray& bytes, int maxSide) {
  if (!loadLibheif()) return std::nullopt;
  std::unique_ptr<heif_context, ContextDeleter> context(api().heif_context_alloc());
  if (!context) return std::nullopt;
  // libheif refuses oversized images while parsing, before any pixel memory exists; one more
  // than our own limit so that the exact-side check below decides the boundary.
  api().heif_context_set_maximum_image_size_limit(context.get(), maxSide + 1);
  static const int decodingThreads = std::min(coresAvailable(), 8);
  api().heif_context_set_max_decoding_threads(context.get(), decodingThreads);
  if (api().heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
          .code != heif_error_Ok)
    return std::nullopt;

  heif_image_handle* rawHandle = nullptr;
  if (api().heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
    return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);

  // The handle's size already has rotation and cropping applied; check it before decoding.
  const int width = api().heif_image_handle_get_width(handle.get());
  const int height = api().heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
      qint64(width) * height > qint64(maxSide) * maxSide)
    return std::nullopt;

  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(api().heif_decoding_options_alloc());
  if (!options) return std::nullopt;
  // Deeper-than-8-bit images are reduced by libheif; the final picture is 8-bit anyway.
  options->convert_hdr_to_8bit = 1;

  const bool hasAlpha = api().heif_image_handle_has_alpha_channel(handle.get());
  const bool premultipliedInFile = hasAlpha && api().heif_image_handle_is_premultiplied_alpha(handle.get());
  const QColorSpace space = colorSpaceOf(handle.get());
  const bool srgb = !space.isValid() || space == QColorSpace(QColorSpace::SRgb);
  // Straight alpha is premultiplied on the way, unless its colours are still to be converted to
  // sRGB, which needs them straight.
  const bool multiply = hasAlpha && !premultipliedInFile && srgb;
  const bool straight = hasAlpha && !premultipliedInFile && !srgb;
  const QImage::Format format = straight ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied;

  // A deeper picture takes the interleaved way, on which libheif is asked to reduce it to 8 bits.
  const bool deep = api().heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 ||
                    api().heif_image_handle_get_chroma_bits_per_pixel(handle.get()) > 8;
  std::optional<QImage> image;
  if (!deep) {
    QImage planar;
    switch (planarDecode(handle.get(), options.get(), width, height, hasAlpha, multiply, format, planar)) {
      case PlanarDecode::done: image = std::move(planar); break;
      case PlanarDecode::failed: return std::nullopt;
      case PlanarDecode::unsuitable: break;
    }
  }
  if (!image) image = interleavedDecode(handle.get(), options.get(), width, height, multiply, format);
  if (!image || image->isNull()) return std::nullopt;
  if (!srgb) image->setColorSpace(space);
  return image;
}

bool heifDecodesHevc() {
  return loadLibheif() && api().heif_have_decoder_for_format(heif_compression_HEVC) != 0;
}

bool heifDecodesAv1() {
  return loadLibheif() && api().heif_have_decoder_for_format(heif_compression_AV1) != 0;
}

}  // namespace vantorel
