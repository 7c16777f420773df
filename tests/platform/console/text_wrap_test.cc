#include "platform/console/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

struct WrapCase {
  std::string name;
  std::string text;
  int width;
  std::vector<std::string> lines;
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, Lines) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(WrapLines(c.text, c.width), c.lines);
  EXPECT_EQ(WrapLineCount(c.text, c.width), static_cast<int>(c.lines.size()));
  const WrappedText wrapped(c.text, c.width);
  ASSERT_EQ(wrapped.line_count(), c.lines.size());
  for (size_t n = 0; n < c.lines.size(); ++n) EXPECT_EQ(wrapped.Line(n), c.lines[n]) << n;
  EXPECT_EQ(wrapped.Line(c.lines.size()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(
        WrapCase{"Empty", "", 10, {}}, WrapCase{"Short", "abc", 10, {"abc"}},
        WrapCase{"ExactWidth", "abcdefghij", 10, {"abcdefghij"}},
        WrapCase{"CrLfEndsLines", "one\r\ntwo\r\nthree", 10, {"one", "two", "three"}},
        WrapCase{"FinalCrLfAddsNoLine", "one\r\ntwo\r\n", 10, {"one", "two"}},
        WrapCase{"EmptyLinesKept", "a\r\n\r\nb", 10, {"a", "", "b"}},
        WrapCase{"BreakAtLastBlank", "the quick brown fox", 10, {"the quick", "brown fox"}},
        WrapCase{"BlankJustAfterWidth", "abcde fghij klm", 5, {"abcde", "fghij", "klm"}},
        WrapCase{"BlanksAtBreakDropped", "abc    def", 5, {"abc", "def"}},
        WrapCase{
            "TrailingBlanksEndTheLine", "John" + std::string(30, ' ') + "\r\nnext", 10, {"John", "next"}},
        WrapCase{"LongWordCut", "abcdefghijklmnopqrstuvwxy", 10, {"abcdefghij", "klmnopqrst", "uvwxy"}},
        WrapCase{"LeadingBlanksThenLongWord", "  abcdefghijkl", 10, {"  abcdefgh", "ijkl"}},
        WrapCase{"SoftBreakJoins", "soft\x8d\nly joined", 20, {"softly joined"}},
        WrapCase{"LoneLfIsACharacter", "a\nb", 10, {"a\nb"}},
        WrapCase{"LoneCrIsACharacter", "a\rb", 10, {"a\rb"}},
        WrapCase{"TabNotExpanded", "a\tb", 10, {"a\tb"}},
        WrapCase{"DetailLine",
                 "NAME       = " + std::string(70, 'x'),
                 77,
                 {"NAME       =", std::string(70, 'x')}}),
    [](const ::testing::TestParamInfo<WrapCase>& param_info) { return param_info.param.name; });

TEST(WrapLine, PaddedToWidth) {
  const std::string text = "the quick brown fox";
  EXPECT_EQ(WrapLine(text, 10, 1), "the quick ");
  EXPECT_EQ(WrapLine(text, 10, 2), "brown fox ");
  EXPECT_EQ(WrapLine(text, 10, 3), "          ");
  EXPECT_EQ(WrapLine(text, 10, 0), "          ");
}

TEST(WrapLine, Utf8CountsCharactersAndNeverSplitsThem) {
  const CodePage utf8{CodePage::kUtf8};
  // "äöü" twice: six characters, twelve bytes.
  const std::string text = "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc";
  EXPECT_EQ(WrapLines(text, 4, utf8),
            (std::vector<std::string>{"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4", "\xc3\xb6\xc3\xbc"}));
  EXPECT_EQ(WrapLine(text, 4, 2, utf8), "\xc3\xb6\xc3\xbc  ");
  // In a single-byte page the same bytes are twelve characters.
  EXPECT_EQ(WrapLineCount(text, 4), 3);
}

// Lines far from the marks the wrapped text keeps are found again the same:
// every line of a text of many lines of every kind (hard breaks, soft
// breaks, breaks at blanks, cut words, UTF-8 characters).
TEST(WrappedText, EveryLineOfALongTextIsFoundAgain) {
  const CodePage utf8{CodePage::kUtf8};
  std::string text;
  for (int i = 0; i < 500; ++i) {
    text += "line " + std::to_string(i) + " \xc3\xa4" + std::string(static_cast<size_t>(i % 23), 'w');
    text += i % 7 == 0 ? "\x8d\n" : i % 5 == 0 ? "   " : "\r\n";
  }
  for (const CodePage page : {CodePage{}, utf8}) {
    const std::vector<std::string> lines = WrapLines(text, 9, page);
    const WrappedText wrapped(text, 9, page);
    ASSERT_GT(lines.size(), 1000u);
    ASSERT_EQ(wrapped.line_count(), lines.size());
    for (size_t n = lines.size(); n-- > 0;) ASSERT_EQ(wrapped.Line(n), lines[n]) << n;
  }
}

// A text of one hard line as long as a big memo is wrapped in time linear
// in its length, each line looked at once.
TEST(WrappedText, OneHugeHardLineIsWrappedByItsWidth) {
  const std::string text(8u << 20, 'x');
  const WrappedText wrapped(text, 58);
  EXPECT_EQ(wrapped.line_count(), (text.size() + 57) / 58);
  EXPECT_EQ(wrapped.Line(wrapped.line_count() - 1), std::string(text.size() % 58, 'x'));
}

TEST(WrapLines, ListSplitAtTwelve) {
  // The field-list splitter of the output forms wraps a name per line at 12.
  EXPECT_EQ(WrapLines("NAME\r\n CITY ", 12), (std::vector<std::string>{"NAME", " CITY "}));
}

TEST(PadToWidth, CutsAndPads) {
  EXPECT_EQ(PadToWidth("abc", 5), "abc  ");
  EXPECT_EQ(PadToWidth("abcdef", 3), "abc");
  EXPECT_EQ(PadToWidth("", 2), "  ");
}

}  // namespace
}  // namespace quillon
