#pragma once
// TIFFs of 16 bits a sample (grey, RGB and RGBA, in strips) straight from libtiff, a band of
// rows at a time, into 8-bit premultiplied sRGB: the picture never exists at full size in 16
// bits, which for the largest accepted one would be 2 GB on top of the 1 GB result. Every other
// TIFF is left to Qt's reader. Internal to the image decoder: callers use decodeImage.
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace vantorel {

struct TiffDeepDecode {
  enum class Outcome {
    decoded,     // image holds the picture
    refused,     // damaged, cut short or too large: no image
    notHandled,  // another kind of TIFF: decode it with Qt's reader
  };
  Outcome outcome = Outcome::notHandled;
  // Upright (the orientation tag applied), premultiplied ARGB32 in sRGB.
  QImage image;
};

[[nodiscard]] TiffDeepDecode decodeDeepTiff(const QByteArray& bytes, int maxSide);

// The stored size of a TIFF that decodeDeepTiff takes, from its first directory; nothing for any
// other TIFF.
[[nodiscard]] std::optional<QSize> deepTiffSize(const QByteArray& bytes);

}  // namespace vantorel
