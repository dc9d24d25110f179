#pragma once
// The colours of a canvas gradient; composition/BackgroundPainting draws them.
#include <vector>

#include "model/Color.h"

namespace vantorel {

struct CanvasBackground {
  std::vector<Color> colors;  // gradient colours from its start (top left) to its end (bottom right)

  friend bool operator==(const CanvasBackground&, const CanvasBackground&) = default;
};

}  // namespace vantorel
