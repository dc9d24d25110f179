#pragma once
// Pixel buffers of decoded pictures. A fresh 5K picture is some 60 MB that the kernel hands out
// one 4 KB page at a time, each zeroed on its first touch; asking for huge pages cuts those
// faults 512-fold, which matters when a whole command-line run lasts a few hundred ms.
#include <cstddef>

#include <QImage>

namespace vantorel {

// size bytes, 64-byte aligned, huge-page backed where the kernel allows; null when out of memory.
// Release with releaseLargeBuffer.
[[nodiscard]] unsigned char* allocateLargeBuffer(size_t size);
void releaseLargeBuffer(void* buffer);

// An image of width × height in format on such a buffer of at least minimumBytes (its pixels
// need width × height × 4 at most; decoders that stage compressed or filtered data in the same
// memory ask for more). Null image when out of memory. The pixels are uninitialised.
[[nodiscard]] QImage largeBufferImage(int width, int height, QImage::Format format, size_t minimumBytes = 0);

}  // namespace vantorel
