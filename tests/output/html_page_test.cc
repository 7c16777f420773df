// The pieces of an HTML page: table text in each kind of code page, the
// program's own texts, the body tag with and without a background, heading
// cells and data cells by value type.
#include "output/html_page.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// One encoder case: the table's code page, its raw bytes and the text expected in the page.
struct TextCase {
  const char* what;
  int code_page;
  std::string bytes;
  std::string page_text;
};

// Each case appends to "kept:" to show that Append adds to the output instead of replacing it.
// Markup characters are escaped even when they already form an entity, and a malformed UTF-8 byte
// becomes a replacement sequence while its neighbours pass unchanged.
TEST(HtmlTextEncoderTest, TableTextBecomesScreenGlyphsWithMarkupEscaped) {
  const TextCase cases[] = {
      {"plain ASCII", 437, "Smith 42", "Smith 42"},
      {"markup", 437, "<a href=\"x\">&</a>", "&lt;a href=\"x\"&gt;&amp;&lt;/a&gt;"},
      {"an entity already written", 437, "&amp;", "&amp;amp;"},
      {"control bytes as their pictures (NUL a blank)", 437, std::string("\x00\x01\x0D\x0A\x1B\x7F", 6),
       " \xE2\x98\xBA\xE2\x99\xAA\xE2\x97\x99\xE2\x86\x90\xE2\x8C\x82"},
      {"code page 437 letters and lines", 437, "\x81\x9C\xC9", "\xC3\xBC\xC2\xA3\xE2\x95\x94"},
      {"code page 850", 850, "\x81\xD0", "\xC3\xBC\xC3\xB0"},
      {"Windows 1252", 1252, "\x80\xE9", "\xE2\x82\xAC\xC3\xA9"},
      {"UTF-8 table", CodePage::kUtf8, "\xC3\xA9<\xE2\x82\xAC", "\xC3\xA9&lt;\xE2\x82\xAC"},
      {"malformed UTF-8", CodePage::kUtf8,
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a control character in UTF-8", CodePage::kUtf8, "a\x1B[2J", "a\xE2\x86\x90[2J"},
  };
  for (const TextCase& c : cases) {
    std::string out = "kept:";
    HtmlTextEncoder(CodePage{c.code_page}).Append(out, c.bytes);
    EXPECT_EQ(out, "kept:" + c.page_text) << c.what;
  }
}

// Program texts are already UTF-8, so letters pass as they are; markup is still escaped and a
// control byte becomes a printable glyph.
TEST(HtmlTextEncoderTest, ProgramTextIsMadePrintableAndEscaped) {
  std::string out;
  AppendHtmlUtf8(out, "R&D <\xC3\xA9t\xC3\xA9>\x07");
  EXPECT_EQ(out, "R&amp;D &lt;\xC3\xA9t\xC3\xA9&gt;\xE2\x80\xA2");
}

// COLS carries the column count passed in: 5 here, 12 below.
TEST(HtmlPageTest, BodyTagCarriesTheBackgroundOnlyWhenOneIsSet) {
  std::string plain;
  AppendHtmlPageStart(plain, kHtmlPageColours, 5);
  EXPECT_NE(plain.find("\r\n<BODY BGCOLOR=\"#ffffff\" TEXT=\"#000000\">\r\n<CENTER>\r\n"), std::string::npos);
  EXPECT_TRUE(plain.ends_with(
      "<TABLE BGCOLOR=\"#eaf0f2\"BORDER=4 FRAME=ALL CellPadding=4 CellSpacing=2 COLS=5>\r\n"));

  HtmlPageColours with_image{"#000080", "#ffff00", "#c0c0c0", "paper.gif"};
  std::string pictured;
  AppendHtmlPageStart(pictured, with_image, 12);
  EXPECT_NE(pictured.find("\r\n<BODY BGCOLOR=\"#000080\" TEXT=\"#ffff00\" background=\"paper.gif\">\r\n"),
            std::string::npos);
  EXPECT_TRUE(pictured.ends_with(
      "<TABLE BGCOLOR=\"#c0c0c0\"BORDER=4 FRAME=ALL CellPadding=4 CellSpacing=2 COLS=12>\r\n"));

  // An image name made only of blanks counts as no image, so the background attribute is left out.
  with_image.background_image = "   ";
  std::string blank_image;
  AppendHtmlPageStart(blank_image, with_image, 1);
  EXPECT_EQ(blank_image.find("background"), std::string::npos);
}

// Every semicolon becomes a break, including leading and trailing ones, and the parts are escaped;
// an empty heading yields the bare tag. No closing tag is written.
TEST(HtmlPageTest, HeadingCellsBreakAtSemicolons) {
  const std::pair<std::string, std::string> cases[] = {
      {"NAME", "NAME"},
      {"FIRST;NAME", "FIRST<BR>NAME"},
      {";A;", "<BR>A<BR>"},
      {"P&L;<net>", "P&amp;L<BR>&lt;net&gt;"},
      {"", ""},
  };
  for (const auto& [heading, cell] : cases) {
    std::string out;
    AppendHtmlHeadingCell(out, heading);
    EXPECT_EQ(out, "<TH COLSPAN=1 VALIGN=BOTTOM>" + cell) << heading;
  }
}

// Titles of blanks only give no caption at all, while a real title keeps its surrounding spaces
// and is escaped.
TEST(HtmlPageTest, CaptionOnlyForATitleThatIsNotBlank) {
  for (std::string blank : {"", " ", "    "}) {
    std::string out;
    AppendHtmlCaption(out, blank);
    EXPECT_EQ(out, "") << '"' << blank << '"';
  }
  std::string out;
  AppendHtmlCaption(out, " a&b ");
  EXPECT_EQ(out, "<CAPTION ALIGN=TOP><B> a&amp;b </B></CAPTION>\r\n");
}

// An empty picture string stands for no picture.
struct CellCase {
  const char* what;
  Value value;
  std::string picture;
  std::string cell;
};

// Character values align left, numbers right and everything else centre. Blank or empty text and
// an empty date become a non-breaking space. A computed number takes width 10 (8 blanks + "17"),
// and 123456 in width 3 fills the width with stars.
TEST(HtmlPageTest, CellsByValueType) {
  Date leap = *Date::FromDtos("20000229");
  const CellCase cases[] = {
      {"text with trailing blanks", Value::Character(" ab  "), "", "<TD Align=Left> ab  "},
      {"blank text", Value::Character("   "), "", "<TD Align=Left>&nbsp"},
      {"empty text", Value::Character(""), "", "<TD Align=Left>&nbsp"},
      {"text ignores a picture", Value::Character("ab"), "@!", "<TD Align=Left>ab"},
      {"number at its width", Value::Numeric(3.5, 7, 2), "", "<TD Align=Right>   3.50"},
      {"zero gives its digits", Value::Numeric(0, 4), "", "<TD Align=Right>   0"},
      {"computed number, default width", Value::Numeric(17), "", "<TD Align=Right>        17"},
      {"too wide for its width", Value::Numeric(123456, 3), "", "<TD Align=Right>***"},
      {"number through a picture", Value::Numeric(1234.5, 8, 2), "9,999.99", "<TD Align=Right>1,234.50"},
      {"picture showing zero as blanks", Value::Numeric(0, 8, 2), "@Z 9999.99", "<TD Align=Right>&nbsp"},
      {"true", Value::Logical(true), "", "<TD ALIGN=CENTER>Yes"},
      {"false", Value::Logical(false), "", "<TD ALIGN=CENTER>No"},
      {"date in the date format", Value::OfDate(leap), "", "<TD ALIGN=CENTER>29-02-2000"},
      {"empty date", Value::OfDate(Date{}), "", "<TD ALIGN=CENTER>&nbsp"},
      {"memo value", Value::Memo("text"), "", "<TD ALIGN=CENTER>error"},
      {"memo that cannot be read", Value::UnreadableMemo(), "", "<TD ALIGN=CENTER>&lt;Unreadable memo&gt;"},
      {"undefined", Value::Undefined(), "", "<TD ALIGN=CENTER>error"},
  };
  // A default PictureContext gives the dd-mm-yyyy form seen in the leap-day case.
  const HtmlTextEncoder encoder(CodePage{437});
  const HtmlCellFormat format{encoder, PictureContext{}};
  for (const CellCase& c : cases) {
    std::string out;
    const Picture picture = ParsePicture(c.picture);
    // A null picture is passed for an empty string, so only the cases that name a picture are
    // formatted through one.
    AppendHtmlCell(out, c.value, c.picture.empty() ? nullptr : &picture, format);
    EXPECT_EQ(out, c.cell) << c.what;
  }
}

// Changing the context's date format alone switches the cell to two-digit years.
TEST(HtmlPageTest, DatesFollowTheDateFormatInForce) {
  const HtmlTextEncoder encoder(CodePage{437});
  PictureContext short_years;
  short_years.date_format = "dd-mm-yy";
  std::string out;
  AppendHtmlCell(out, Value::OfDate(*Date::FromDtos("19991231")), nullptr,
                 HtmlCellFormat{encoder, short_years});
  EXPECT_EQ(out, "<TD ALIGN=CENTER>31-12-99");
}

}  // namespace
}  // namespace quillon
