#pragma once
// An opaque picture of one colour: the plainest screenshot, whose every pixel a render test knows.
#include <QColor>
#include <QImage>

namespace vantorel {

inline QImage solidImage(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

}  // namespace vantorel
