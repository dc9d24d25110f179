/*
 * Checks number formatting by running one table of values through an American English and a German
 * locale and comparing the exact text.
 */
#include <gtest/gtest.h>

#include "model/Formatting.h"

namespace vantorel {
namespace {

TEST(FormatNumber, FractionDigitsFollowTheStepAndTheLocaleSuppliesTheSeparator) {
  struct Row { double value; int digits; const char* english; const char* german; };
  // Zero digits leaves no separator at all, and -0.0 must come out unsigned, as "0.0", although
  // the double carries a sign bit.
  const Row rows[] = {
      {96, 0, "96", "96"},       {22, 0, "22", "22"},         {220, 0, "220", "220"},
      {0, 1, "0.0", "0,0"},      {-2.5, 1, "-2.5", "-2,5"},   {8, 1, "8.0", "8,0"},
      {-8, 1, "-8.0", "-8,0"},   {-0.0, 1, "0.0", "0,0"},
  };
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(formatNumber(row.value, row.digits, english), row.english);
    EXPECT_EQ(formatNumber(row.value, row.digits, german), row.german);
  }
}

}  // namespace
}  // namespace vantorel
