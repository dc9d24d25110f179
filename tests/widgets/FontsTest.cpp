// The text styles mapped onto the system font.
#include <gtest/gtest.h>

#include "widgets/Fonts.h"

namespace vantorel {
namespace {

// Compares the styles mostly with one another, not with fixed point sizes, so the checks hold
// whatever size the body font has: footnote below callout, callout below body, headline equal to
// body but heavier.
TEST(Fonts, TextStylesKeepTheirOrderOfSizeAndWeight) {
  EXPECT_GE(fonts::headline().weight(), QFont::DemiBold);
  EXPECT_EQ(fonts::headline().pointSizeF(), fonts::body().pointSizeF());
  EXPECT_LT(fonts::callout().pointSizeF(), fonts::body().pointSizeF());
  EXPECT_LT(fonts::footnote().pointSizeF(), fonts::callout().pointSizeF());
  EXPECT_GT(fonts::roundedTitle(28).pointSizeF(), 2 * fonts::body().pointSizeF());
  EXPECT_GE(fonts::roundedTitle(28).weight(), QFont::DemiBold);
}

}  // namespace
}  // namespace vantorel
