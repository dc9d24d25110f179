#pragma once
// HEIC and AVIF files made on the spot with libheif's own encoders, for tests, benchmarks and the
// fuzzer's seeds: no committed sample files.
#include <optional>

#include <libheif/heif.h>

#include <QByteArray>
#include <QImage>

namespace vantorel {

struct HeifSampleOptions {
  heif_orientation orientation = heif_orientation_normal;  // written as irot/imir boxes
  QByteArray icc;                                          // an embedded ICC profile, if any
  heif_color_primaries nclxPrimaries = heif_color_primaries_unspecified;  // an nclx profile, if set
  int quality = 95;
  bool alpha = true;  // false: the file has no alpha channel at all
};

// The encoded file; nothing when this machine has no encoder for the format, and an empty
// buffer when encoding failed, so a caller can skip the one and still catch the other.
[[nodiscard]] std::optional<QByteArray> encodeHeifSample(const QImage& source, heif_compression_format format,
                                                         const HeifSampleOptions& options = {});

}  // namespace vantorel
