#pragma once
// Every composition choice as one plain value. Build with designated initialisers, leaving out
// whatever keeps its default: CaptureSettings{.padding = 40, .showTopBar = false}.
#include "model/CanvasPreset.h"

namespace vantorel {

struct CaptureSettings {
  CanvasBackground background = vantorel::background(CanvasPreset::aurora);
  double padding = 96;       // points of frosted plate around the card's content
  double cornerRadius = 22;  // points; the plate is rounded by cornerRadius + 22
  double shadowRadius = 34;  // points of blur; the shadow also falls 0.45 × this far down
  double rotation = 0;       // degrees, positive turns clockwise on screen
  bool showBorder = true;
  bool showTopBar = true;
  bool glassHighlight = true;  // the two light-bloom circles

  // Field by field in declaration order, plain floating-point equality (NaN is unequal to itself).
  friend bool operator==(const CaptureSettings&, const CaptureSettings&) = default;
};

}  // namespace vantorel
