#pragma once
// The welcome canvas's finished picture, held between repaints: the picture never changes
// between them, so while the painter only translates and scales it is blitted again instead of
// painted, and a preset change repaints only its backdrop.
#include <QSizeF>
#include <mutex>
#include <vector>

class QPainter;

namespace vantorel {

struct WelcomeCanvas;

// Keeps the last few (size, button, device scale and offset) pictures; safe to share between
// threads (one paint at a time).
class WelcomePictureCache {
 public:
  WelcomePictureCache();
  ~WelcomePictureCache();
  WelcomePictureCache(const WelcomePictureCache&) = delete;
  WelcomePictureCache& operator=(const WelcomePictureCache&) = delete;

  // The picture canvas.paintUncached() paints, from a held picture where it can be.
  void paint(const WelcomeCanvas& canvas, QPainter& painter, QSizeF size, QSizeF buttonSize);

  struct Picture;

 private:
  std::mutex mutex_;
  std::vector<Picture> pictures_;  // most recently used first
};

}  // namespace vantorel
