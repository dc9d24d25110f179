#include "raster/FrameOverBackdrop.h"

#include "raster/ShapeCoverage.h"

#include <algorithm>
#include <cstring>

namespace vantorel {

QRect opaqueCore(const QImage& frame) {
  const int w = frame.width(), h = frame.height();
  if (w < 3 || h < 3 || frame.format() != QImage::Format_ARGB32_Premultiplied) return {};
  auto opaque = [&frame](int x, int y) { return qAlpha(reinterpret_cast<const QRgb*>(frame.constScanLine(y))[x]) == 255; };
  int depth = 0;
  for (const int x : {1, w - 2}) {
    int top = 0, bottom = 0;
    while (top < h && !opaque(x, top)) ++top;
    while (bottom < h && !opaque(x, h - 1 - bottom)) ++bottom;
    depth = std::max({depth, top, bottom});
  }
  if (2 * depth >= h) return {};
  return QRect(1, depth, w - 2, h - 2 * depth);
}

namespace {

// The rows of region inside target: backdrop where the frame (its pixels at in, placed) does not
// reach, the frame over backdrop where it does, a plain copy of its opaque core. Without a frame
// (in null), only backdrop where the frame does not reach.
void overBackdrop(QImage& target, const QRegion& region, const uchar* frameBits, qsizetype frameStride, QRect placed,
                  QRect core, bool opaqueFrame, QRgb backdrop) {
  const QRegion inside = region & target.rect();
  if (inside.isEmpty()) return;
  uchar* bits = target.bits();  // detaches once here, never per row
  const qsizetype stride = target.bytesPerLine();
  const int dx = placed.left();
  for (const QRect& r : inside) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      QRgb* out = reinterpret_cast<QRgb*>(bits + y * stride);
      const int x0 = r.left(), x1 = r.right() + 1;
      if (y < placed.top() || y > placed.bottom() || x1 <= placed.left() || x0 > placed.right()) {
        std::fill(out + x0, out + x1, backdrop);
        continue;
      }
      const int f0 = std::max(x0, placed.left()), f1 = std::min(x1, placed.right() + 1);
      std::fill(out + x0, out + f0, backdrop);
      std::fill(out + f1, out + x1, backdrop);
      if (!frameBits) continue;
      const QRgb* in = reinterpret_cast<const QRgb*>(frameBits + (y - placed.top()) * frameStride);
      // The opaque middle of the row is a plain copy; only what lies outside it is blended.
      int c0 = f1, c1 = f1;
      if (y >= core.top() && y <= core.bottom()) {
        c0 = std::clamp(core.left(), f0, f1);
        c1 = std::clamp(core.right() + 1, c0, f1);
      }
      if (opaqueFrame) {
        for (int x = c0; x < c1; ++x) out[x] = in[x - dx] | 0xff000000u;
      } else {
        std::memcpy(out + c0, in + (c0 - dx), size_t(c1 - c0) * sizeof(QRgb));
      }
      for (int x = f0; x < c0; ++x) out[x] = overOpaque(in[x - dx], backdrop);
      for (int x = c1; x < f1; ++x) out[x] = overOpaque(in[x - dx], backdrop);
    }
  }
}

}  // namespace

bool paintFrameOverBackdrop(QImage& target, const QRegion& region, const QImage& frame, QPoint at, QRgb backdrop) {
  const QImage::Format tf = target.format(), ff = frame.format();
  if (tf != QImage::Format_RGB32 && tf != QImage::Format_ARGB32_Premultiplied) return false;
  if (ff != QImage::Format_RGB32 && ff != QImage::Format_ARGB32_Premultiplied) return false;
  // Another holder's buffer is never written; a shared target would be copied by the write.
  if (qAlpha(backdrop) != 255 || !target.isDetached()) return false;
  // An RGB32 frame is opaque throughout, whatever its unused byte holds; Qt draws it so.
  const bool opaqueFrame = ff == QImage::Format_RGB32;
  const QRect placed(at, frame.size());
  const QRect core = opaqueFrame ? placed : opaqueCore(frame).translated(at);
  overBackdrop(target, region, frame.constBits(), frame.bytesPerLine(), placed, core, opaqueFrame, backdrop);
  return true;
}

std::optional<QImage> frameArea(QImage& target, QRect frame) {
  const QImage::Format tf = target.format();
  if (tf != QImage::Format_RGB32 && tf != QImage::Format_ARGB32_Premultiplied) return std::nullopt;
  if (!target.isDetached() || frame.isEmpty() || !target.rect().contains(frame)) return std::nullopt;
  uchar* first = target.bits() + qsizetype(frame.top()) * target.bytesPerLine() + qsizetype(frame.left()) * 4;
  return QImage(first, frame.width(), frame.height(), target.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
}

bool fillBackdropAround(QImage& target, const QRegion& region, QRect frame, QRgb backdrop) {
  const QImage::Format tf = target.format();
  if (tf != QImage::Format_RGB32 && tf != QImage::Format_ARGB32_Premultiplied) return false;
  if (qAlpha(backdrop) != 255 || !target.isDetached()) return false;
  overBackdrop(target, region, nullptr, 0, frame, frame, true, backdrop);
  return true;
}

}  // namespace vantorel
