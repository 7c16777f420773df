/*
 * Tests ParseColourSetting, which reads comma-separated "fg/bg" pairs into a ColourSetting whose
 * first two pairs are standard() and enhanced(), and ColourSettingText and ColourPairText, which
 * write them back. By the cases, N, B, G and R give 0, 1, 2 and 4 and combine by adding. "+" adds
 * 8 to the foreground and "*" adds 8 to the background, so "BG+/B" is 1 + 2 + 8 = 11 on 1.
 */
#include "platform/console/colour.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

struct PairCase {
  const char* colours;
  Colour standard;
  Colour enhanced;
};

TEST(ColourSettingTest, ParsesPairsLettersAndBrightness) {
  const ColourSetting defaults;
  const PairCase cases[] = {
      {"W/N", {7, 0}, defaults.enhanced()},
      {"N/BG", {0, 3}, defaults.enhanced()},
      {"BG+/B,N/W", {11, 1}, {0, 7}},
      {"n/w,n/w*", {0, 7}, {0, 15}},
      {"W+/W*", {15, 15}, defaults.enhanced()},
      {"GR+/B", {14, 1}, defaults.enhanced()},
      {"rb/g", {5, 2}, defaults.enhanced()},
      {"GB/RG", {3, 6}, defaults.enhanced()},  // letters combine in any order
      {"R/N", {4, 0}, defaults.enhanced()},
      {",N/W", defaults.standard(), {0, 7}},   // empty first pair keeps it
      {"W", {7, 0}, defaults.enhanced()},      // no background: black
      {"Q/W", {0, 7}, defaults.enhanced()},    // unknown letter reads as black
      {"+W/N", {15, 0}, defaults.enhanced()},  // "+" anywhere in the pair
  };
  for (const PairCase& c : cases) {
    ColourSetting colours = ParseColourSetting(c.colours);
    EXPECT_EQ(colours.standard(), c.standard) << c.colours;
    EXPECT_EQ(colours.enhanced(), c.enhanced) << c.colours;
  }
}

TEST(ColourSettingTest, MissingPairsKeepTheCurrentOnes) {
  ColourSetting current = ParseColourSetting("W+/B,GR+/R,N/N,N/N,W/B");
  // Pairs left out keep the current setting's: only the first changes, while the second and fifth
  // stay.
  ColourSetting colours = ParseColourSetting("N/W", current);
  EXPECT_EQ(colours.standard(), (Colour{0, 7}));
  EXPECT_EQ(colours.enhanced(), (Colour{14, 4}));
  EXPECT_EQ(colours.pairs[4], (Colour{7, 1}));
  // An empty text changes nothing.
  EXPECT_EQ(ParseColourSetting("", current), current);
}

TEST(ColourSettingTest, TextRoundTrips) {
  ColourSetting colours = ParseColourSetting("BG+/B,N/W*,GR/N,W/RB,N+/G");
  EXPECT_EQ(ColourSettingText(colours), "BG+/B,N/W*,GR/N,W/RB,N+/G");
  EXPECT_EQ(ParseColourSetting(ColourSettingText(colours)), colours);
  EXPECT_EQ(ColourPairText(Colour{15, 8}), "W+/N*");
  // All 256 foreground and background pairs survive the trip to text and back.
  for (uint8_t fg = 0; fg < 16; ++fg) {
    for (uint8_t bg = 0; bg < 16; ++bg) {
      Colour colour{fg, bg};
      EXPECT_EQ(ParseColourSetting(ColourPairText(colour)).standard(), colour);
    }
  }
}

}  // namespace
}  // namespace quillon
