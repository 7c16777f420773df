// Centring: half of the spare width, rounded down, before the text.
#include "screens/centre_text.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(CentreTextTest, SpareWidthSplitsWithTheSmallerHalfBefore) {
  EXPECT_EQ(CentreText("ab", 7), "  ab   ");
  EXPECT_EQ(CentreText("ab", 6), "  ab  ");
  std::string before, after;
  for (int i = 0; i < 13; ++i) before += "═";
  after = before + "═";
  EXPECT_EQ(CentreText("dBASE File Info", 42, "═"), before + "dBASE File Info" + after);
  EXPECT_EQ(CentreText("too wide", 4), "too wide");
  EXPECT_EQ(CentreText("é", 3), " é ");  // characters, not bytes
}

}  // namespace
}  // namespace quillon
