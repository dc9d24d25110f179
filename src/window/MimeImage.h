#pragma once
// Images carried by a drag or the clipboard: a copied or dragged image file, or image data.
#include <optional>

#include <QImage>

class QMimeData;

namespace vantorel {

// Whether data carries something that may decode as an image (for the drop highlight): a local
// file, or image data. Cheap: reads no file.
[[nodiscard]] bool mayCarryImage(const QMimeData& data);

// The image data carries, decoded exactly as an opened file would be: the first local file if
// there is one, otherwise encoded image bytes, otherwise an in-process image. Nothing when none decodes.
[[nodiscard]] std::optional<QImage> imageFromMimeData(const QMimeData& data);

}  // namespace vantorel
