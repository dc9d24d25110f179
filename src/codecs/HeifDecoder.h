#pragma once
// HEIC, HEIF and AVIF through libheif. Internal to the image decoder: callers use decodeImage.
#include <optional>

#include <QByteArray>
#include <QImage>

namespace vantorel {

// True when the bytes open with an ISO base media file type box naming a HEIF brand.
[[nodiscard]] bool looksLikeHeif(const QByteArray& bytes);

// The primary image with its transforms applied, as premultiplied ARGB32, or as straight ARGB32
// tagged with the file's colour space (ICC or nclx) when that is not sRGB and the picture has
// straight alpha, so the conversion to sRGB sees the colours unmultiplied. Nothing when the file is
// damaged, has no decoder here, or is larger than maxSide on either side.
[[nodiscard]] std::optional<QImage> decodeHeif(const QByteArray& bytes, int maxSide);

// The primary image's size as shown (transforms applied), from the file's boxes alone: nothing
// is decoded. Nothing when the file cannot be parsed.
[[nodiscard]] std::optional<QSize> heifPrimarySize(const QByteArray& bytes);

// Whether this libheif can decode HEVC-coded (HEIC) and AV1-coded (AVIF) images.
[[nodiscard]] bool heifDecodesHevc();
[[nodiscard]] bool heifDecodesAv1();

}  // namespace vantorel
