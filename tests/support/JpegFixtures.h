#pragma once
// JPEGs written by libjpeg itself, for the kinds Qt's writer never makes: CMYK (stored inverted,
// as Adobe's files are), YCCK, and arithmetic coding.
#include <algorithm>
#include <cstdio>  // before jpeglib.h, which needs FILE and size_t
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include <QByteArray>
#include <QImage>

namespace vantorel::jpegfixtures {

enum class Stored { ycbcr, grey, cmyk, ycck };

struct Encoding {
  Stored stored = Stored::ycbcr;
  bool arithmetic = false;
  bool progressive = false;
  int quality = 90;
};

// The picture's RGB as the libjpeg input of the stored kind: for CMYK, each channel's ink-free
// value divided by the black one's (255 - K), inverted as Adobe stores it.
inline QByteArray jpegWithLibjpeg(const QImage& picture, const Encoding& encoding) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = JDIMENSION(rgb.width());
  info.image_height = JDIMENSION(rgb.height());
  const bool fourChannels = encoding.stored == Stored::cmyk || encoding.stored == Stored::ycck;
  info.input_components = encoding.stored == Stored::grey ? 1 : fourChannels ? 4 : 3;
  info.in_color_space = encoding.stored == Stored::grey ? JCS_GRAYSCALE : fourChannels ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  if (encoding.stored == Stored::ycck) jpeg_set_colorspace(&info, JCS_YCCK);
  jpeg_set_quality(&info, encoding.quality, TRUE);
  info.arith_code = encoding.arithmetic ? TRUE : FALSE;
  if (encoding.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(size_t(rgb.width()) * 4);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* in = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      const int r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
      if (encoding.stored == Stored::grey) {
        row[size_t(x)] = uchar((r * 299 + g * 587 + b * 114) / 1000);
      } else if (fourChannels) {
        const int k = std::max({r, g, b, 1});
        row[size_t(4 * x)] = uchar(r * 255 / k);
        row[size_t(4 * x + 1)] = uchar(g * 255 / k);
        row[size_t(4 * x + 2)] = uchar(b * 255 / k);
        row[size_t(4 * x + 3)] = uchar(k);
      } else {
        row[size_t(3 * x)] = uchar(r);
        row[size_t(3 * x + 1)] = uchar(g);
        row[size_t(3 * x + 2)] = uchar(b);
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
  std::free(out);
  return bytes;
}

}  // namespace vantorel::jpegfixtures
