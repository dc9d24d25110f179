#include <gtest/gtest.h>

#include <libdeflate.h>

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "codecs/DeflateBlocks.h"

namespace vantorel {
namespace {

std::optional<DeflateFinalBlock> find(const std::vector<std::uint8_t>& bytes) {
  return findFinalDeflateBlock(bytes.data(), bytes.size());
}

// Hand-assembled streams whose bit positions are known; larger streams of every block kind are
// covered by the PNG writer's round trips, which depend on these positions.
TEST(DeflateBlocks, FindsTheFinalBlockOfSmallStreams) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint64_t start, end;
  };
  const std::vector<Case> cases = {
      {{0x03, 0x00}, 0, 10},                                 // final fixed block holding only its end code
      {{0x01, 0x00, 0x00, 0xff, 0xff}, 0, 40},               // final empty stored block
      {{0x02, 0x04, 0x00, 0x00, 0xff, 0xff}, 10, 48},        // empty fixed block, then a final stored one
      {{0x00, 0x02, 0x00, 0xfd, 0xff, 'h', 'i', 0x03, 0x00}, 56, 66},  // stored "hi", then final fixed
  };
  for (const Case& c : cases) {
    const auto found = find(c.bytes);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->start, c.start);
    EXPECT_EQ(found->end, c.end);
  }
}

// Streams as the PNG writer gets them, at its levels and beyond, over data that gives every block
// kind and codes longer than the walker's lookup table: the found final block, its flag cleared and
// an empty final block put after it, must still inflate to the same bytes.
TEST(DeflateBlocks, FindsTheFinalBlockOfCompressorStreams) {
  QRandomGenerator random(11);
  std::vector<std::vector<std::uint8_t>> inputs(3);
  for (int i = 0; i < 400000; ++i) {
    inputs[0].push_back(std::uint8_t(random.bounded(256)));                          // stored blocks
    inputs[1].push_back(std::uint8_t(std::min(255.0, -std::log2(random.generateDouble() + 1e-9) * 9)));  // skewed
    inputs[2].push_back(std::uint8_t(i % 4 == 3 ? 255 : (i / 9600) % 7 == 0 ? random.bounded(3) : 0));  // sparse
  }
  for (const auto& input : inputs) {
    for (int level : {1, 4, 6, 12}) {
      std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
          libdeflate_alloc_compressor(level), libdeflate_free_compressor);
      std::vector<std::uint8_t> stream(libdeflate_deflate_compress_bound(compressor.get(), input.size()));
      stream.resize(libdeflate_deflate_compress(compressor.get(), input.data(), input.size(), stream.data(), stream.size()));
      const auto found = find(stream);
      ASSERT_TRUE(found.has_value()) << level;
      ASSERT_EQ((found->end + 7) / 8, stream.size()) << level;

      // Not final any more, then a final fixed block holding only its end code (bits 1, 1, 0 and
      // seven zeros) right after it.
      stream[found->start / 8] &= std::uint8_t(~(1u << (found->start % 8)));
      stream.resize(stream.size() + 2);
      for (std::uint64_t bit = found->end, k = 0; k < 10; ++bit, ++k) {
        const unsigned value = k < 2 ? 1u : 0u;
        stream[bit / 8] = std::uint8_t((stream[bit / 8] & ~(1u << (bit % 8))) | (value << (bit % 8)));
      }
      std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
          libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
      std::vector<std::uint8_t> output(input.size());
      std::size_t produced = 0;
      ASSERT_EQ(libdeflate_deflate_decompress(decompressor.get(), stream.data(), stream.size(), output.data(),
                                              output.size(), &produced),
                LIBDEFLATE_SUCCESS)
          << level;
      EXPECT_EQ(produced, input.size());
      EXPECT_TRUE(output == input) << level;
    }
  }
}

TEST(DeflateBlocks, GivesNothingForBrokenStreamsAndNeverReadsPastThem) {
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},
      {0x03},                                  // fixed block cut before its end code
      {0x07},                                  // reserved block type
      {0x01, 0x05, 0x00, 0x00, 0x00},          // stored length without its complement
      {0x01, 0x05, 0x00, 0xfa, 0xff, 'a'},     // stored block longer than the bytes
      {0x00, 0x00, 0x00, 0xff, 0xff},          // a stream without a final block
      {0x05, 0x00, 0x92, 0x04},                // dynamic header: four code-length codes of one bit
  };
  for (const auto& bytes : broken) EXPECT_FALSE(find(bytes).has_value());

  // Arbitrary bytes: any answer must lie within them (run under the sanitizers this also shows
  // that nothing outside is read).
  QRandomGenerator random(5);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> bytes(1 + random.bounded(64));
    for (auto& b : bytes) b = std::uint8_t(random.bounded(256));
    const auto found = find(bytes);
    if (found) {
      EXPECT_LE(found->end, bytes.size() * 8);
    }
  }
}

}  // namespace
}  // namespace vantorel
