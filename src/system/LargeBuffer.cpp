#include "system/LargeBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace vantorel {
namespace {

constexpr size_t hugePage = size_t(2) << 20;
// Below this, huge pages would waste more memory than the faults they save cost.
constexpr size_t hugePageThreshold = size_t(4) << 20;

void releaseImageBuffer(void* buffer) { releaseLargeBuffer(buffer); }

}  // namespace

unsigned char* allocateLargeBuffer(size_t size) {
  if (size == 0) size = 1;
  if (size < hugePageThreshold) return static_cast<unsigned char*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
  const size_t rounded = (size + hugePage - 1) & ~(hugePage - 1);
  void* buffer = std::aligned_alloc(hugePage, rounded);
#ifdef MADV_HUGEPAGE
  // Advice only: where transparent huge pages are off, the buffer is simply made of small pages.
  if (buffer) madvise(buffer, rounded, MADV_HUGEPAGE);
#endif
  return static_cast<unsigned char*>(buffer);
}

void releaseLargeBuffer(void* buffer) { std::free(buffer); }

QImage largeBufferImage(int width, int height, QImage::Format format, size_t minimumBytes) {
  if (width <= 0 || height <= 0) return {};
  const qsizetype bytesPerLine = qsizetype(width) * 4;
  const size_t pixelBytes = size_t(bytesPerLine) * size_t(height);
  unsigned char* buffer = allocateLargeBuffer(std::max(pixelBytes, minimumBytes));
  if (!buffer) return {};
  QImage image(buffer, width, height, bytesPerLine, format, releaseImageBuffer, buffer);
  if (image.isNull()) releaseLargeBuffer(buffer);
  return image;
}

}  // namespace vantorel
