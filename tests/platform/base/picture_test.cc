/*
 * Checks picture formatting. ParsePicture splits a picture into "@" function letters and a
 * template, and FormatValue applies both to a Value under a PictureContext that carries the date
 * format and code page. Numeric templates are also run through FormatNumberTemplate directly. Each
 * such case must give the same text through FormatValue on a value of width 10 and 2 decimals, so
 * the template alone fixes the width and places.
 */
#include "platform/base/picture.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillon {
namespace {

struct NumberCase {
  double number;
  const char* picture;
  const char* text;
};

TEST(PictureTest, NumericTemplates) {
  const NumberCase cases[] = {
      {1, "999999/", "     1/"},
      {123456, "999999/", "123456/"},
      {1234567, "999999/", "******/"},  // wider than its template
      {0, "999999", "     0"},
      {42, "999999", "    42"},
      {-42, "999999", "   -42"},
      {-123456, "999999", "******"},  // the sign needs a place too
      {3.14159, "999.99", "  3.14"},
      {-0.5, "99.99", "-0.50"},
      {-0.001, "99.99", " 0.00"},  // rounds to zero: no sign
      {1234.5, "9,999.99", "1,234.50"},
      {12.5, "9,999.99", "   12.50"},
      {0.25, ".99", ".25"},
      {1.25, ".99", ".**"},
      {7, "#####", "    7"},
      {99.999, "99.99", "**.**"},  // rounding carries into a new digit
      {5, "999 kg", "  5 kg"},
      {-123, "9,999", " -123"},   // the sign goes just before the digits
      {-1234, "9,999", "*,***"},  // ... and needs a place of its own
      {12345, "99,999.99", "12,345.00"},
      {3.5, "**9.99", "**3.50"},  // a leading "*" or "$" fills the blanks
      {-3.5, "$$$9.99", "$$-3.50"},
      {7.255, "9.99", "7.26"},  // half away from zero on the decimal digits
      {1e300, "999", "***"},
      {std::numeric_limits<double>::infinity(), "99.9", "**.*"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatNumberTemplate(c.number, c.picture), c.text) << c.number << " " << c.picture;
    EXPECT_EQ(FormatValue(Value::Numeric(c.number, 10, 2), c.picture, PictureContext{}), c.text);
  }
}

struct ValueCase {
  Value value;
  const char* picture;
  const char* text;
};

TEST(PictureTest, FunctionsAndTemplates) {
  PictureContext context;
  context.date_format = "dd-mm-yyyy";
  Date date = *Date::FromYmd(2024, 2, 29);
  // "!" in a template upper-cases one character. "!XX-XX" on "abcdef" gives five character places
  // to a to e, inserts the "-" and drops f. "@Z" blanks a zero to the template's width, four for
  // "9999". "@(" puts a negative in parentheses without the minus and may outgrow the value's
  // width: -1234.50 at width 8 becomes nine characters. An empty date keeps the format's
  // separators.
  const ValueCase cases[] = {
      {Value::Character("hello world"), "", "hello world"},
      {Value::Character("hello world"), "@!", "HELLO WORLD"},
      {Value::Character("hello world"), "@S5", "hello"},
      {Value::Character("a,b,c and more"), "@S5!", "A,B,C"},
      {Value::Character("name"), "@S42!", "NAME"},
      {Value::Character("abcdef"), "!XX-XX", "Abc-de"},
      {Value::Character("ab"), "XXXX", "ab  "},
      {Value::Character("abc"), "@! X9X", "ABC"},
      {Value::Numeric(12.5, 8, 2), "@9", "   12.50"},
      {Value::Numeric(12.5, 8, 2), "", "   12.50"},
      {Value::Numeric(7, 5, 0), "@B", "7    "},
      {Value::Numeric(0, 5, 0), "@Z", "     "},
      {Value::Numeric(0, 5, 0), "@Z 9999", "    "},
      {Value::Numeric(7, 0, 0), "@S3", "   "},
      {Value::Numeric(-5, 3, 0), "@( 999", "(5)"},
      {Value::Numeric(5, 3, 0), "@( 999", "  5"},
      {Value::Numeric(-1234.5, 8, 2), "@(", "(1234.50)"},
      {Value::Numeric(0, 5, 0), "@Z 9,999", "     "},
      {Value::OfDate(date), "@D", "29-02-2024"},
      {Value::OfDate(date), "", "29-02-2024"},
      {Value::OfDate(Date()), "@D", "  -  -    "},
      {Value::Logical(true), "Y", "Y"},
      {Value::Logical(false), "Y", "N"},
      {Value::Logical(true), "", "T"},
      {Value::Logical(false), "L", "F"},
      {Value::Undefined(), "@!", ""},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(FormatValue(c.value, c.picture, context), c.text) << c.picture << " on " << c.value.text;
  }
}

TEST(PictureTest, DateFormatInForce) {
  PictureContext context;
  context.date_format = "dd-mm-yy";
  // The two-digit year comes from the context's date_format, not from the picture.
  EXPECT_EQ(FormatValue(Value::OfDate(*Date::FromYmd(1999, 12, 31)), "@D", context), "31-12-99");
}

TEST(PictureTest, TextInTheTablesCodePage) {
  PictureContext context;
  // "@!" maps letters through the case table of the given code page, so bytes above the ASCII
  // range change too.
  context.code_page = CodePage{437};
  EXPECT_EQ(FormatValue(Value::Character("\x82t\x82"), "@!", context), "\x90T\x90");  // été
  context.code_page = CodePage{CodePage::kUtf8};
  // Under UTF-8, "@S2" counts characters rather than bytes.
  EXPECT_EQ(FormatValue(Value::Character("été"), "@S2!", context), "ÉT");
}

TEST(PictureTest, WithoutACodePageOnlyAsciiLettersChangeCase) {
  PictureContext context;
  // With no code page only ASCII letters change case, and each "X" place takes one byte, so the
  // two places keep the first two bytes of the text.
  context.code_page = std::nullopt;
  EXPECT_EQ(FormatValue(Value::Character("\x82t\x82"), "@!", context), "\x82T\x82");
  EXPECT_EQ(FormatValue(Value::Character("\x82tx"), "!!!", context), "\x82TX");
  EXPECT_EQ(FormatValue(Value::Character("été"), "XX", context), "\xC3\xA9");  // bytes, not characters
}

TEST(PictureTest, ParsesFunctionsAndTemplate) {
  // Function letters may come in any order after "@". "S" reads the digits that follow as the
  // scroll width, and a space ends the functions and starts the template.
  Picture p = ParsePicture("@S42!");
  EXPECT_EQ(p.scroll_width, 42);
  EXPECT_TRUE(p.upper);
  EXPECT_FALSE(p.has_template());
  p = ParsePicture("@!S10 XXX");
  EXPECT_EQ(p.scroll_width, 10);
  EXPECT_EQ(p.template_text, "XXX");
  p = ParsePicture("@Z(B 9,999");
  EXPECT_TRUE(p.zero_blank && p.parentheses && p.left_align);
  EXPECT_EQ(p.template_text, "9,999");
  p = ParsePicture("@S99999999999");  // absurd widths are capped, not overflowed
  EXPECT_GT(p.scroll_width, 0);
  // A picture that does not begin with "@" is all template.
  EXPECT_EQ(ParsePicture("999999/").template_text, "999999/");
}

}  // namespace
}  // namespace quillon
