#include "window/WindowPlacement.h"

#include <algorithm>

namespace vantorel {

QRect initialWindowGeometry(const QRect& available, const QMargins& frame, QSize minimum, QSize preferred) {
  const QRect room = available.marginsRemoved(frame);
  const QSize size(std::max(minimum.width(), std::min(preferred.width(), room.width())),
                   std::max(minimum.height(), std::min(preferred.height(), room.height())));
  QRect client(QPoint(0, 0), size);
  client.moveCenter(room.center());
  // Larger than the screen even at its minimum: keep the title bar reachable.
  client.moveTop(std::max(client.top(), room.top()));
  client.moveLeft(std::max(client.left(), room.left()));
  return client;
}

}  // namespace vantorel
