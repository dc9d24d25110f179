#pragma once
// The preview's canvas rectangle for the width the detail column offers. Only the width is used:
// a short window scrolls instead of shrinking the canvas.
#include <QSizeF>

namespace vantorel {

// Width less 64, kept within 680..1180; height = width × 0.62, the export's aspect ratio.
[[nodiscard]] QSizeF canvasSize(QSizeF offered);
// 4 % of the width, kept within 22..46, around all four edges.
[[nodiscard]] double previewPadding(QSizeF offered);

}  // namespace vantorel
