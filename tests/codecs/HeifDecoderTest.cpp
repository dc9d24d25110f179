// HEIC pictures from libheif's buffer to the system's pixels in one pass: the same pixels as
// libheif's own output taken through Qt's conversion, for straight, opaque and tagged pictures.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <QColorSpace>

#include "codecs/ImageDecoder.h"
#include "tests/support/HeifSamples.h"
#include "tests/support/QtImageCodecs.h"

namespace vantorel {
namespace {

// libheif's RGBA output through Qt's own conversions, as the decoder produced it before.
QImage throughQt(const QByteArray& bytes) {
  heif_context* context = heif_context_alloc();
  // The context reads straight from the caller's buffer, so `bytes` has to stay alive and
  // unchanged until the context is freed.
  heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()), nullptr);
  heif_image_handle* handle = nullptr;
  heif_context_get_primary_image_handle(context, &handle);
  heif_decoding_options* options = heif_decoding_options_alloc();
  // Samples deeper than 8 bits are brought down to 8, which the Format_RGBA8888 view of the plane
  // below relies on.
  options->convert_hdr_to_8bit = 1;
  heif_image* image = nullptr;
  heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options);
  heif_decoding_options_free(options);
  int stride = 0;
  const uint8_t* plane = image ? heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride) : nullptr;
  QImage copy;
  if (plane) {
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    // The inner QImage only borrows libheif's plane, using its stride because rows may be padded;
    // copy() takes the pixels over before the image is released.
    copy = QImage(plane, w, h, stride, QImage::Format_RGBA8888).copy();
    size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size) {
      QByteArray icc(qsizetype(size), Qt::Uninitialized);
      heif_image_handle_get_raw_color_profile(handle, icc.data());
      copy.setColorSpace(QColorSpace::fromIccProfile(icc));
    }
  }
  if (image) heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return asPremultipliedSrgb(std::move(copy));
}

TEST(HeifConversion, OnePassGivesThePixelsOfQtsConversion) {
  QImage translucent(61, 37, QImage::Format_ARGB32);
  // Red runs 0 to 240 and green 255 down to 39, while blue and alpha wrap at 256: at (60, 36)
  // alpha is 528 & 0xff = 16. Full, partial and zero alpha thus all occur.
  for (int y = 0; y < translucent.height(); ++y)
    for (int x = 0; x < translucent.width(); ++x)
      translucent.setPixel(x, y, qRgba(x * 4, 255 - y * 6, (x * y) & 0xff, (x * 7 + y * 3) & 0xff));
  QImage opaque = translucent.convertToFormat(QImage::Format_RGB32);
  HeifSampleOptions withP3;
  withP3.icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  // The two opaque cases share their pixels and differ in whether an alpha channel is asked for.
  HeifSampleOptions noAlpha;
  noAlpha.alpha = false;
  const struct {
    const char* name;
    std::optional<QByteArray> bytes;
  } cases[] = {
      {"straight alpha", encodeHeifSample(translucent, heif_compression_HEVC)},
      {"no alpha channel", encodeHeifSample(opaque, heif_compression_HEVC, noAlpha)},
      {"opaque alpha channel", encodeHeifSample(opaque, heif_compression_HEVC)},
      {"straight alpha in Display P3", encodeHeifSample(translucent, heif_compression_HEVC, withP3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The skip leaves the whole test, not just this case.
    if (!c.bytes) GTEST_SKIP() << "no HEVC encoder here";
    ASSERT_FALSE(c.bytes->isEmpty());
    // Both sides decode the same encoded bytes, so encoding losses cancel out and exact equality
    // can be demanded.
    const QImage expected = throughQt(*c.bytes);
    const auto got = decodeImage(*c.bytes);
    ASSERT_TRUE(got.has_value());
    // Sizes must agree first, since the loop reads `expected` at coordinates taken from `got`.
    ASSERT_EQ(got->size(), expected.size());
    EXPECT_EQ(got->format(), QImage::Format_ARGB32_Premultiplied);
    // Mismatches are counted so that a bad conversion gives one failure instead of up to 61 × 37 =
    // 2257.
    int differing = 0;
    for (int y = 0; y < got->height(); ++y)
      for (int x = 0; x < got->width(); ++x) differing += got->pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace vantorel
