#pragma once
// Colour JPEGs (YCbCr or RGB, the kind every camera and screenshot tool writes) straight from
// libjpeg-turbo into 32-bit pixels, reduced by the codec itself (1/2, 1/4, 1/8) when the caller
// will never draw the picture larger than that. Greyscale and CMYK files are left to Qt's
// reader. Internal to the image decoder: callers use decodeImage.
#include <functional>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace vantorel {

struct JpegFastDecode {
  enum class Outcome {
    decoded,     // image holds the picture
    refused,     // damaged, cut short or too large: no image
    notHandled,  // another colour model: decode it with Qt's reader
  };
  Outcome outcome = Outcome::notHandled;
  // Upright (EXIF orientation applied), opaque premultiplied ARGB32, tagged with the file's ICC
  // profile when it has one that is not sRGB.
  QImage image;
};

// largestDraw, when set, is given the picture's full upright size and answers with the largest
// size in pixels it will ever be drawn at; the decode then stops at the smallest reduction that
// is still at least that large on both sides.
[[nodiscard]] JpegFastDecode decodeColourJpeg(const QByteArray& bytes, int maxSide,
                                              const std::function<QSize(QSize)>& largestDraw);

// The reduction (1, 2, 4 or 8) for a picture of size pixels drawn at most at drawn pixels.
[[nodiscard]] int jpegReductionFor(QSize size, QSize drawn);

}  // namespace vantorel
