#pragma once
// JPEGs (YCbCr or RGB, the kind every camera and screenshot tool writes, and greyscale and
// CMYK ones) straight from libjpeg-turbo into 32-bit pixels, reduced by the codec itself (1/2,
// 1/4, 1/8) when the caller will never draw the picture larger than that. Data that ends before
// the last row is told by libjpeg itself, never by the wording of a message. Internal to the
// image decoder: callers use decodeImage.
#include <functional>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace vantorel {

struct JpegMarkers;

struct JpegFastDecode {
  enum class Outcome {
    decoded,     // image holds the picture
    refused,  // damaged, cut short, too large or of no known colour model: no image
  };
  Outcome outcome = Outcome::refused;
  // Upright (EXIF orientation applied), opaque premultiplied ARGB32, tagged with the file's ICC
  // profile when it is an RGB one other than sRGB.
  QImage image;
};

// largestDraw, when set, is given the picture's full upright size and answers with the largest
// size in pixels it will ever be drawn at; the decode then stops at the smallest reduction that
// is still at least that large on both sides.
// markers is the walk of these bytes' marker segments.
[[nodiscard]] JpegFastDecode decodeColourJpeg(const QByteArray& bytes, const JpegMarkers& markers, int maxSide,
                                              const std::function<QSize(QSize)>& largestDraw);

// The reduction (1, 2, 4 or 8) for a picture of size pixels drawn at most at drawn pixels.
[[nodiscard]] int jpegReductionFor(QSize size, QSize drawn);

}  // namespace vantorel
