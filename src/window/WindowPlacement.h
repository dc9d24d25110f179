#pragma once
// Where a new window goes: its preferred size where that fits the screen's available area with
// the window manager's frame around it, otherwise as much as fits (never below the content's
// minimum), centred in that area.
#include <QMargins>
#include <QRect>
#include <QSize>

namespace vantorel {

inline constexpr QSize preferredWindowSize{1320, 860};

// The client rectangle (inside the frame) for a window on available, with frame the frame's
// width on each side.
[[nodiscard]] QRect initialWindowGeometry(const QRect& available, const QMargins& frame, QSize minimum,
                                          QSize preferred = preferredWindowSize);

}  // namespace vantorel
