#include "Shared/brand/ApertureMark.h"

namespace vantorel {

QPainterPath ApertureMark::path(const QRectF& rect) const { return QPainterPath(rect.center()); }

}  // namespace vantorel
