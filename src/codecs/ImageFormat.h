#pragma once
// Which decoder a file's bytes go to, told by their signature alone: the file's name and
// extension say nothing here. Internal to the image decoder: callers use decodeImage.
#include <cstring>

#include <QByteArray>

namespace vantorel {

enum class ImageFormat { unknown, heif, webp, png, jpeg, gif, bmp, tiff };

[[nodiscard]] ImageFormat sniffImageFormat(const QByteArray& bytes);

// The name of Qt's reader for a format it reads ("png", "jpeg", ...); empty for HEIF and WebP,
// which Qt's readers never see here, and for an unknown format.
[[nodiscard]] QByteArray qtReaderName(ImageFormat format);

// The magic's length comes from the array, so signatures may hold NUL bytes.
template <size_t N>
[[nodiscard]] bool hasSignature(const QByteArray& bytes, qsizetype offset, const char (&magic)[N]) {
  constexpr auto length = qsizetype(N - 1);
  return bytes.size() >= offset + length && std::memcmp(bytes.constData() + offset, magic, size_t(length)) == 0;
}

}  // namespace vantorel
