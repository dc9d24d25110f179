#include "codecs/DeflateBlocks.h"

// Walks the blocks the way an inflater does but only skips symbols: no window, no output. A code
// up to fastBits long is resolved by one table lookup that also gives the extra bits after it, so
// each literal, length or distance is one lookup and one shift; longer codes (rare) are read bit
// by bit from the canonical code counts. The bit buffer is refilled eight bytes at a time while
// that many remain, and byte by byte (zeros past the end) near the end.

#include <array>
#include <cstring>

namespace vantorel {
namespace {

constexpr int maxCodeBits = 15;
constexpr int fastBits = 10;

// Reads LSB first; past the end it yields zero bits but remembers the overrun. The position is
// derived from the bytes loaded and the bits still held, so a drop is two register operations.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), sizeBits_(std::uint64_t(size) * 8) {}

  // At least 56 bits held afterwards: a length with its extra bits and a distance with its own.
  void refill() {
    if (next_ + 8 <= size_) {
      std::uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
      buffer_ |= word << held_;
      next_ += std::size_t((63 - held_) >> 3);
      held_ |= 56;
      return;
    }
    while (held_ <= 56) {
      const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
      ++next_;
      buffer_ |= byte << held_;
      held_ += 8;
    }
  }
  // n ≤ 56 bits, held since the last refill.
  std::uint32_t bits(int n) const { return std::uint32_t(buffer_ & ((std::uint64_t(1) << n) - 1)); }
  void drop(int n) {
    buffer_ >>= n;
    held_ -= n;
  }
  std::uint32_t take(int n) {
    refill();
    const std::uint32_t v = bits(n);
    drop(n);
    return v;
  }
  void alignToByte() {
    refill();
    drop(int((8 - position() % 8) % 8));
  }
  std::uint64_t position() const { return std::uint64_t(next_) * 8 - std::uint64_t(held_); }
  bool overran() const { return position() > sizeBits_; }
  // Skips whole bytes from a byte boundary.
  bool skipBytes(std::size_t n) {
    const std::uint64_t target = position() + std::uint64_t(n) * 8;
    if (target > sizeBits_) return false;
    buffer_ = 0;
    held_ = 0;
    next_ = std::size_t(target / 8);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t sizeBits_;
  std::size_t next_ = 0;  // bytes loaded into the buffer (past the end, zeros)
  std::uint64_t buffer_ = 0;
  int held_ = 0;
};

// Lit/len symbols 257..285 and distance symbols 0..29: extra bits after the code.
constexpr std::array<std::uint8_t, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// What a symbol is to the walker: how many extra bits follow its code and what comes after.
enum class Kind : std::uint8_t { literal, length, end, invalid };
struct SymbolInfo {
  Kind kind;
  std::uint8_t extra;
};

SymbolInfo literalInfo(int s) {
  if (s < 256) return {Kind::literal, 0};
  if (s == 256) return {Kind::end, 0};
  if (s <= 285) return {Kind::length, lengthExtra[std::size_t(s - 257)]};
  return {Kind::invalid, 0};
}
SymbolInfo distanceInfo(int s) {
  return s <= 29 ? SymbolInfo{Kind::length, distanceExtra[std::size_t(s)]} : SymbolInfo{Kind::invalid, 0};
}
// Code lengths: every symbol is read by value, without extra bits of its own.
SymbolInfo codeLengthInfo(int) { return {Kind::literal, 0}; }

class Huffman {
 public:
  // False for over-subscribed lengths. An incomplete code is allowed (a lone distance code is one);
  // bits that are no code of it fail in decode.
  bool build(const std::uint8_t* lengths, int symbols, SymbolInfo (*info)(int)) {
    info_ = info;
    count_.fill(0);
    for (int s = 0; s < symbols; ++s) ++count_[lengths[s]];
    count_[0] = 0;
    int left = 1;
    for (int len = 1; len <= maxCodeBits; ++len) {
      left = left * 2 - count_[len];
      if (left < 0) return false;
    }
    std::array<int, maxCodeBits + 2> offset{};
    for (int len = 1; len <= maxCodeBits; ++len) offset[len + 1] = offset[len] + count_[len];
    for (int s = 0; s < symbols; ++s)
      if (lengths[s]) symbol_[offset[lengths[s]]++] = std::uint16_t(s);

    fast_.fill(0);
    int code = 0, index = 0;
    for (int len = 1; len <= fastBits; ++len) {
      for (int k = 0; k < count_[len]; ++k, ++code, ++index) {
        int reversed = 0;
        for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
        const std::uint32_t entry = packed(symbol_[index], len);
        for (int fill = reversed; fill < (1 << fastBits); fill += 1 << len) fast_[fill] = entry;
      }
      code <<= 1;
    }
    return true;
  }

  // Skips the next symbol with its extra bits and says what it was; invalid for bits that are no
  // code of an incomplete code. The reader holds at least 20 bits (refilled by the caller).
  Kind skip(BitReader& in) const {
    std::uint32_t entry = fast_[in.bits(fastBits)];
    if (!entry) entry = slow(in.bits(maxCodeBits));
    in.drop(int(entry & 31));
    return Kind((entry >> 5) & 3);
  }

  // The next symbol's value (for codes without extra bits), or -1 for bits that are no code.
  int decode(BitReader& in) const {
    in.refill();
    std::uint32_t entry = fast_[in.bits(fastBits)];
    if (!entry) entry = slow(in.bits(maxCodeBits));
    if (Kind((entry >> 5) & 3) == Kind::invalid) return -1;
    in.drop(int(entry & 31));
    return int(entry >> 8);
  }

 private:
  // Bits to consume (code and extra, at most 28) in the low five bits, the kind above them, the
  // symbol from bit 8.
  std::uint32_t packed(int symbol, int codeBits) const {
    const SymbolInfo i = info_(symbol);
    return (std::uint32_t(symbol) << 8) | (std::uint32_t(i.kind) << 5) | std::uint32_t(codeBits + i.extra);
  }
  // The entry for a code longer than the table, from the next maxCodeBits bits.
  std::uint32_t slow(std::uint32_t bits) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= maxCodeBits; ++len) {
      code |= int((bits >> (len - 1)) & 1);
      const int count = count_[len];
      if (code - first < count) return packed(symbol_[index + code - first], len);
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return std::uint32_t(Kind::invalid) << 5;
  }

  SymbolInfo (*info_)(int) = literalInfo;
  std::array<std::uint16_t, maxCodeBits + 1> count_{};
  std::array<std::uint16_t, 288> symbol_{};
  std::array<std::uint32_t, 1 << fastBits> fast_{};  // 0: a longer code
};

// The reader is walked as a local copy, handed back at the end, so that its state can stay in
// registers instead of going through memory on every symbol. A literal's code is at most 15 bits,
// so a refill (56 bits or more) serves three literals in a row, or a length (at most 20 bits with
// its extra bits) and its distance (at most 28).
bool skipCodedSymbols(BitReader& reader, const Huffman& literals, const Huffman& distances) {
  BitReader in = reader;
  bool ok = false;
  for (;;) {
    in.refill();
    if (in.overran()) break;
    Kind kind = literals.skip(in);
    if (kind == Kind::literal) {
      kind = literals.skip(in);
      if (kind == Kind::literal) {
        kind = literals.skip(in);
        if (kind == Kind::literal) continue;
      }
      in.refill();
    }
    if (kind == Kind::end) {
      ok = !in.overran();
      break;
    }
    if (kind != Kind::length || distances.skip(in) != Kind::length) break;
  }
  reader = in;
  return ok;
}

bool readDynamicCodes(BitReader& in, Huffman& literals, Huffman& distances) {
  const int literalCount = int(in.take(5)) + 257;
  const int distanceCount = int(in.take(5)) + 1;
  const int lengthCodeCount = int(in.take(4)) + 4;
  if (literalCount > 286 || distanceCount > 30) return false;
  static constexpr std::array<std::uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> lengthLengths{};
  for (int i = 0; i < lengthCodeCount; ++i) lengthLengths[order[std::size_t(i)]] = std::uint8_t(in.take(3));
  Huffman lengthCode;
  if (!lengthCode.build(lengthLengths.data(), 19, codeLengthInfo)) return false;

  std::array<std::uint8_t, 286 + 30> lengths{};
  int filled = 0;
  while (filled < literalCount + distanceCount) {
    const int symbol = lengthCode.decode(in);
    if (symbol < 0 || in.overran()) return false;
    if (symbol < 16) {
      lengths[std::size_t(filled++)] = std::uint8_t(symbol);
      continue;
    }
    std::uint8_t value = 0;
    int repeat = 0;
    if (symbol == 16) {
      if (filled == 0) return false;
      value = lengths[std::size_t(filled - 1)];
      repeat = 3 + int(in.take(2));
    } else if (symbol == 17) {
      repeat = 3 + int(in.take(3));
    } else {
      repeat = 11 + int(in.take(7));
    }
    if (filled + repeat > literalCount + distanceCount) return false;
    while (repeat--) lengths[std::size_t(filled++)] = value;
  }
  if (lengths[256] == 0) return false;  // a block needs its end code
  return literals.build(lengths.data(), literalCount, literalInfo) &&
         distances.build(lengths.data() + literalCount, distanceCount, distanceInfo);
}

}  // namespace

std::optional<DeflateFinalBlock> findFinalDeflateBlock(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0) return std::nullopt;
  BitReader in(data, size);
  Huffman literals, distances;
  for (;;) {
    const std::uint64_t start = in.position();
    const bool isFinal = in.take(1) != 0;
    const std::uint32_t type = in.take(2);
    if (type == 0) {
      in.alignToByte();
      const std::uint32_t length = in.take(16);
      const std::uint32_t complement = in.take(16);
      if (in.overran() || (length ^ 0xffffu) != complement || !in.skipBytes(length)) return std::nullopt;
    } else if (type == 1) {
      std::array<std::uint8_t, 288 + 32> lengths{};
      for (int s = 0; s < 288; ++s) lengths[std::size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      for (int s = 288; s < 288 + 32; ++s) lengths[std::size_t(s)] = 5;
      if (!literals.build(lengths.data(), 288, literalInfo) || !distances.build(lengths.data() + 288, 32, distanceInfo))
        return std::nullopt;
      if (!skipCodedSymbols(in, literals, distances)) return std::nullopt;
    } else if (type == 2) {
      if (!readDynamicCodes(in, literals, distances) || !skipCodedSymbols(in, literals, distances)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (in.overran()) return std::nullopt;
    if (isFinal) return DeflateFinalBlock{start, in.position()};
  }
}

}  // namespace vantorel
