#pragma once
// Finding block boundaries in a raw deflate stream without inflating it: the PNG writer needs the
// bit positions of the final block of each band to join bands into one stream.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantorel {

// Bit offsets from the first byte (bit 0 is the lowest bit of byte 0, as deflate counts them).
struct DeflateFinalBlock {
  std::uint64_t start = 0;  // the final block's first header bit, its final-block flag
  std::uint64_t end = 0;    // one past the last bit of its end-of-block code
};

// The final block of a complete raw deflate stream, or nothing when the bytes are not a valid
// stream or stop before its end. Reads only within [data, data + size).
[[nodiscard]] std::optional<DeflateFinalBlock> findFinalDeflateBlock(const std::uint8_t* data, std::size_t size);

}  // namespace vantorel
