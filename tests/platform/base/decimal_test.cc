#include "platform/base/decimal.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using namespace std::literals;

// Records a failure for text that does not parse, then returns a default Decimal so the loop still
// checks the remaining cases.
Decimal D(std::string_view text) {
  std::optional<Decimal> d = Decimal::Parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}

TEST(DecimalTest, ParsesFieldTextKeepingEveryDigit) {
  struct Case {
    std::string_view text;
    // In each case this equals the number of places written in the text, so the check is on
    // parsing and not on padding or rounding.
    int decimals;
    const char* plain;
  } cases[] = {
      {"   12.50", 2, "12.50"},
      {"    -3.00", 2, "-3.00"},
      {"9999999999999997", 0, "9999999999999997"},
      {"12345678901234.5678", 4, "12345678901234.5678"},
      {"0.307856815564430900", 18, "0.307856815564430900"},
      {"99999999999999.9999", 4, "99999999999999.9999"},
      {"12345678901234567890", 0, "12345678901234567890"},
      {"-1234567890123456789", 0, "-1234567890123456789"},
      {"+5", 0, "5"},
      {"  1,25", 2, "1.25"},  // a decimal comma
      {"5.", 0, "5"},
      {".5", 1, "0.5"},
      {"  7\0\0"sv, 0, "7"},
      {"-0.00", 2, "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D(c.text).PlainText(c.decimals), c.plain) << c.text;
  }
}

TEST(DecimalTest, PlainTextSizeIsTheLengthOfThePlainText) {
  for (const char* text : {"0", "-0.00", "12.5", "-12.5", "99.995", "-99.995", "0.004", "-0.004", ".5", "-.5",
                           "12345678901234567890", "-1234567890123456789012345", "1.2", "9.5", "-9.5"}) {
    for (int decimals : {0, 1, 2, 3, 5, 40}) {
      // The cases include values that round away at few places, such as -0.004 at 0 or 2, and 40
      // places on short values; the predicted size must match the built text each time.
      EXPECT_EQ(D(text).PlainTextSize(decimals), D(text).PlainText(decimals).size())
          << text << " " << decimals;
    }
  }
  EXPECT_EQ(D("1.2").Rounded(255).PlainTextSize(40), D("1.2").Rounded(255).PlainText(40).size());
}

TEST(DecimalTest, RefusesTextThatIsNoNumber) {
  // Each text has no digit at all, or a character that is not a digit, sign or separator, or a
  // sign or separator in the wrong place; an exponent is not accepted.
  for (const char* text : {"", "     ", "*****", "1 2", "-", ".", "1.2.3", "12a", "--1", "1e5", "0.00**"}) {
    EXPECT_FALSE(Decimal::Parse(text).has_value()) << text;
  }
  // The coefficient holds at most 37 significant digits: 38 nines fail and 37 pass. Leading zeros
  // do not count, so a 42-character text with one significant digit parses.
  EXPECT_FALSE(Decimal::Parse(std::string(38, '9')).has_value());
  EXPECT_TRUE(Decimal::Parse(std::string(37, '9')).has_value());
  EXPECT_TRUE(Decimal::Parse("000000000000000000000000000000000000000001").has_value());
}

TEST(DecimalTest, RoundsHalfAwayFromZeroAtFewerPlaces) {
  struct Case {
    const char* text;
    int width, decimals;
    const char* shown;
  } cases[] = {
      {"7.255", 8, 2, "    7.26"},
      {"-7.255", 8, 2, "   -7.26"},
      {"99.995", 6, 2, "100.00"},
      {"0.004", 5, 2, " 0.00"},
      {"-0.004", 5, 2, " 0.00"},  // no "-0.00"
      {"2.5", 3, 0, "  3"},
      {"-2.5", 3, 0, " -3"},
      {"1.5", 8, 4, "  1.5000"},
      {"123456", 5, 0, "*****"},
      {"999.5", 3, 0, "***"},
      {"12345678901234567890", 20, 0, "12345678901234567890"},
      {"0.1234567890123456789", 20, 18, "0.123456789012345679"},
  };
  // Text right-aligns in width and fills it with '*' when the rounded number does not fit: 999.5
  // at 0 places rounds to 1000, four characters for a width of 3. In the last case the 19th
  // decimal 9 carries into the 18th: ...678|9 becomes ...679.
  for (const auto& c : cases) EXPECT_EQ(D(c.text).Text(c.width, c.decimals), c.shown) << c.text;
  EXPECT_EQ(D("1.23456").Rounded(3).PlainText(3), "1.235");
  // Rounding to more places than the text has raises the scale, so 1.2 becomes 1.20000.
  EXPECT_EQ(D("1.2").Rounded(5).scale(), 5);
  // More places than a coefficient has room for keep the value as it is.
  EXPECT_EQ(D("1.2").Rounded(255).PlainText(40), "1.2" + std::string(39, '0'));
  // 30 digits plus 10 places would need 40, more than the coefficient holds, so the scale stays 0.
  EXPECT_EQ(D(std::string(30, '9')).Rounded(10).scale(), 0);
}

TEST(DecimalTest, ComparesByValueAcrossScales) {
  EXPECT_EQ(D("1.5"), D("1.50"));
  // Compare returns -1, 0 or 1 and tells apart values that differ only in the last of 16 digits.
  EXPECT_EQ(Decimal::Compare(D("9999999999999997"), D("9999999999999996")), 1);
  // Among negatives the one nearer zero is the larger.
  EXPECT_EQ(Decimal::Compare(D("-0.307856815564430897"), D("-0.307856815564430900")), 1);
  EXPECT_EQ(Decimal::Compare(D("-2"), D("1")), -1);
  EXPECT_EQ(Decimal::Compare(D("0"), D("-0.00")), 0);
  EXPECT_EQ(Decimal::Compare(D("12.3"), D("12.299999999999999999")), 1);
  EXPECT_EQ(Decimal::Compare(D("1234567890123456789012345678901234567"),
                             D("0.000000000000000000000000000000000001")),
            1);
}

TEST(DecimalTest, ConvertsToTheNearestDouble) {
  // Each result must equal the double the compiler reads from the same literal.
  EXPECT_EQ(D("12.5").ToDouble(), 12.5);
  EXPECT_EQ(D("-0.1").ToDouble(), -0.1);
  EXPECT_EQ(D("9999999999999997").ToDouble(), 9999999999999997.0);
  EXPECT_EQ(D("0.307856815564430900").ToDouble(), 0.3078568155644309);
}

}  // namespace
}  // namespace quillon
