#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <vector>

#include "platform/DeflateBlocks.h"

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
