#pragma once
// What Qt's BMP and GIF readers do not check themselves, read from the bytes before they run.
// Both fill whatever is missing from a cut-off file with black and report success, and the GIF
// reader allocates more than the size it reports. Internal to the image decoder.
#include <QByteArray>

namespace vantorel {

// Whether the pixel data reaches every pixel of the header's picture: the whole of it for an
// uncompressed bitmap, every row in full for a run-length one.
[[nodiscard]] bool bmpHasAllPixels(const QByteArray& bytes);

// Whether the first frame, the one shown, is all there and the logical screen it is drawn on is
// within the decode limits.
[[nodiscard]] bool gifFirstFrameFits(const QByteArray& bytes);

}  // namespace vantorel
