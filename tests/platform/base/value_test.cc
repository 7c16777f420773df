/*
 * Checks NumberText, which right-aligns a number at a width and number of decimals, and also the
 * equality and type letter of Value. Width 0 gives 10 integer columns, so 42 takes ten characters
 * and 1.50 takes thirteen. A number too wide turns to '*', and a value that rounds to zero loses
 * its sign.
 */
#include "platform/base/value.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(NumberTextTest, RightAlignedAtWidthAndDecimals) {
  struct Case {
    double number;
    int width, decimals;
    const char* text;
  } cases[] = {
      {12.5, 8, 2, "   12.50"},     {-3, 8, 2, "   -3.00"},   {0, 8, 2, "    0.00"},
      {123456, 5, 0, "*****"},      {-0.001, 6, 2, "  0.00"}, {42, 0, 0, "        42"},
      {1.5, 0, 2, "         1.50"}, {99.995, 6, 2, "100.00"}, {7.255, 8, 2, "    7.26"},
      {-7.255, 8, 2, "   -7.26"},   {0.125, 5, 2, " 0.13"},   {2.5, 3, 0, "  3"},
      {0.004, 5, 2, " 0.00"},       {999.5, 3, 0, "***"},     {1e-300, 4, 2, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.number, c.width, c.decimals), c.text) << c.number;
}

TEST(ValueTest, EqualityLooksAtTheTypedPart) {
  // Numbers compare by value whatever their width and decimals. Character values compare byte for
  // byte, trailing blanks included. A Character and a Numeric with the same digits differ.
  EXPECT_EQ(Value::Numeric(2, 8, 2), Value::Numeric(2, 5, 0));
  EXPECT_NE(Value::Character("2"), Value::Numeric(2));
  EXPECT_NE(Value::Character("A "), Value::Character("A"));
  EXPECT_EQ(Value::OfDate(Date()), Value::OfDate(Date()));
  EXPECT_EQ(Value::Numeric(1).type_letter(), 'N');
}

}  // namespace
}  // namespace quillon
