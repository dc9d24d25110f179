/*
 * Pins the preview's layout arithmetic to worked numbers: canvas size and margin follow from the
 * offered width, and a second test finds the widths at which the canvas plus its two margins
 * outgrows that offer. No window is needed.
 */
#include <gtest/gtest.h>

#include "window/PreviewGeometry.h"

namespace vantorel {
namespace {

TEST(PreviewGeometry, WorkedWidths) {
  struct Row { double offered, width, height, margin, contentWidth; };
  const Row rows[] = {
      {600, 680, 421.6, 24, 728},         {744, 680, 421.6, 29.76, 739.52}, {800, 736, 456.32, 32, 800},
      {1000, 936, 580.32, 40, 1016},      {1150, 1086, 673.32, 46, 1178},   {1272, 1180, 731.6, 46, 1272},
      {1600, 1180, 731.6, 46, 1272},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.offered);
    // The offered height never matters.
    for (double offeredHeight : {0.0, 300.0, 5000.0}) {
      const QSizeF canvas = canvasSize({row.offered, offeredHeight});
      const double margin = previewPadding({row.offered, offeredHeight});
      EXPECT_DOUBLE_EQ(canvas.width(), row.width);
      EXPECT_NEAR(canvas.height(), row.height, 1e-9);
      EXPECT_NEAR(margin, row.margin, 1e-9);
      EXPECT_NEAR(canvas.width() + 2 * margin, row.contentWidth, 1e-9);
    }
  }
}

TEST(PreviewGeometry, ContentScrollsHorizontallyExactlyWhereExpected) {
  const auto overflows = [](double w) { return canvasSize({w, 0}).width() + 2 * previewPadding({w, 0}) > w + 1e-9; };
  // At 739 the content is 680 + 2 × 29.56 = 739.12, just too wide; at 740 it is 739.2 and fits.
  EXPECT_TRUE(overflows(739));
  EXPECT_FALSE(overflows(740));
  EXPECT_FALSE(overflows(800));
  EXPECT_TRUE(overflows(801));
  EXPECT_TRUE(overflows(1271));
  EXPECT_FALSE(overflows(1272));
  for (double w = 801; w < 1272; w += 7) {
    // The excess peaks where the margin reaches its cap of 46: at 1150 the content is 1086 + 2 ×
    // 46 = 1178, which is 28 over.
    EXPECT_LE(canvasSize({w, 0}).width() + 2 * previewPadding({w, 0}) - w, 28 + 1e-9);
  }
}

}  // namespace
}  // namespace vantorel
