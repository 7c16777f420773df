/*
 * Drives MemoView in a three-row, ten-column region of a headless console, with keys typed before
 * the call, then reads the screen back. Every test ends its keys with Esc so that the view
 * returns. The parameterized cases check which line heads the region after scrolling through ten
 * lines. The other tests check wrapping, control bytes, an empty text and a text that fits.
 */
#include "platform/console/memo_view.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless_console.h"

namespace quillon {
namespace {

using testing::HeadlessConsole;

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Region rows 11..13, columns 11..20.
void View(HeadlessConsole& h, std::string_view text) { MemoView(h.console(), 11, 11, 13, 20, text); }

struct ScrollCase {
  const char* keys;
  const char* first_row;
};

class MemoScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(MemoScroll, Keys) {
  HeadlessConsole h;
  h.Type(std::string(GetParam().keys) + "<Esc>");
  View(h, Lines(10));
  EXPECT_EQ(h.Text(11, 11, 20), GetParam().first_row);
  EXPECT_EQ(h.screen().pending_input(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoScroll,
    ::testing::Values(ScrollCase{"", "line 1    "}, ScrollCase{"<Down>", "line 2    "},
                      ScrollCase{"<Up>", "line 1    "}, ScrollCase{"<PgDn>", "line 4    "},
                      ScrollCase{"<PgDn><PgDn><PgDn><PgDn>", "line 8    "},
                      ScrollCase{"<PgDn><PgDn><PgUp>", "line 4    "}, ScrollCase{"<End>", "line 8    "},
                      ScrollCase{"<C-End>", "line 8    "}, ScrollCase{"<End><Home>", "line 1    "},
                      ScrollCase{"<End><C-Home>", "line 1    "},
                      ScrollCase{"<Down>x<F2><Enter>", "line 2    "}));

TEST(MemoView, WrapsBreaksAndShowsControlBytesAsGlyphs) {
  HeadlessConsole h;
  h.Type("<Esc>");
  View(h, "one two three four\r\nsoft\x8d\nly\x01\x1b[2J");
  EXPECT_EQ(h.Text(11, 11, 20), "one two   ");
  EXPECT_EQ(h.Text(12, 11, 20), "three four");
  EXPECT_EQ(h.Text(13, 11, 20), "softly☺←[2");
}

TEST(MemoView, EmptyTextShowsAnEmptyRegionAndLeavesOnEsc) {
  HeadlessConsole h;
  h.console().Write(12, 11, "xxxxxxxxxx");
  h.console().SetCursor(2);
  h.Type("<Down><PgDn><Esc>");
  View(h, "");
  EXPECT_EQ(h.Text(12, 10, 21), "            ");
  EXPECT_EQ(h.console().cursor_shape(), 2);
  EXPECT_EQ(h.console().last_key(), Key{KeyName::kEsc});
}

TEST(MemoView, TextFitsWithoutScrolling) {
  HeadlessConsole h;
  h.Type("<Down><PgDn><End><Esc>");
  View(h, "a\r\nb");
  EXPECT_EQ(h.Text(11, 11, 20), "a         ");
  EXPECT_EQ(h.Text(12, 11, 20), "b         ");
}

}  // namespace
}  // namespace quillon
