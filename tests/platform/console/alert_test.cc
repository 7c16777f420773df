/*
 * Drives Alert on a HeadlessConsole, whose scripted keys and clicks supply the input. If the
 * script runs dry while Alert waits, the wait throws ScriptExhausted, so the layout tests expect
 * the throw and then read the box left on the screen. Other tests check the choice each key
 * sequence returns, the mouse, and that the screen cells, colour and cursor are put back
 * afterwards.
 */
#include "platform/console/alert.h"

#include <gtest/gtest.h>

#include "support/headless_console.h"

namespace quillon {
namespace {

using testing::HeadlessConsole;
using testing::Pair;

TEST(Alert, CentredBoxWithMessageAndButtons) {
  HeadlessConsole h;
  // Nothing is typed, so Alert draws its box and throws at its first wait for input.
  EXPECT_THROW(Alert(h.console(), "Generate HTML table?", {"Yes", "No"}), ScriptExhausted);
  // 20 columns of text, 2 of padding and the frame: 24 wide, 5 high, centred.
  EXPECT_EQ(h.Text(10, 28, 51), "┌──────────────────────┐");
  EXPECT_EQ(h.Text(11, 28, 51), "│ Generate HTML table? │");
  EXPECT_EQ(h.Text(12, 28, 51), "│                      │");
  EXPECT_EQ(h.Text(13, 28, 51), "│       Yes   No       │");
  EXPECT_EQ(h.Text(14, 28, 51), "└──────────────────────┘");
  EXPECT_EQ(h.Text(9, 28, 51), std::string(24, ' '));
  // The box is drawn in W+/R. Column 36 begins " Yes ", the default button, and column 42 is the
  // "N" of "No".
  EXPECT_EQ(h.ColourAt(11, 30), Pair("W+/R"));
  EXPECT_EQ(h.ColourAt(13, 36), Pair("W+/B")) << "the default button is highlighted";
  EXPECT_EQ(h.ColourAt(13, 42), Pair("W+/R"));
  EXPECT_EQ(h.screen().cursor().shape, 0);
}

TEST(Alert, SemicolonBreaksLines) {
  HeadlessConsole h;
  // Each ";" starts a new line, and each line is centred in the box.
  EXPECT_THROW(Alert(h.console(), "Database is locked remotely;can't perform request"), ScriptExhausted);
  // 27 columns of text: 31 wide at column 24, 6 high from row 9.
  EXPECT_EQ(h.Text(10, 24, 54), "│ Database is locked remotely │");
  EXPECT_EQ(h.Text(11, 24, 54), "│    can't perform request    │");
  EXPECT_EQ(h.Text(13, 24, 54), "│             Ok              │");
}

TEST(Alert, LongMessageIsWrappedInsideTheScreen) {
  HeadlessConsole h;
  std::string message;
  for (int i = 0; i < 30; ++i) message += "word ";
  EXPECT_THROW(Alert(h.console(), message), ScriptExhausted);
  // Two lines of 15 words (74 columns): the box spans columns 1 to 78.
  EXPECT_EQ(h.Text(9, 0, 2), " ┌─");
  EXPECT_EQ(h.Text(9, 77, 79), "─┐ ");
  EXPECT_EQ(h.Text(10, 1, 7), "│ word ");
  EXPECT_EQ(h.Text(11, 72, 78), " word │");
}

struct ChoiceCase {
  const char* keys;
  // 1-based; the expected choice is 1-based too, with 0 for Esc.
  int default_button;
  int chosen;
};

class AlertChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(AlertChoice, Keys) {
  HeadlessConsole h;
  h.Type(GetParam().keys);
  EXPECT_EQ(Alert(h.console(), "Sure?", {"Yes", "No", "Cancel"}, GetParam().default_button),
            GetParam().chosen);
  // Alert must consume exactly the typed keys and leave none for later reads.
  EXPECT_EQ(h.screen().pending_input(), 0u);
}

// Right and Tab step to the next button, Left and S-Tab to the previous, wrapping at both ends:
// three Rights from 1 come back to 1, and Left from 1 reaches 3. A letter picks the button it
// begins, in either case. Letters that begin no button are ignored, and with a default of 9 over
// three buttons the Enter returns 3.
INSTANTIATE_TEST_SUITE_P(Cases, AlertChoice,
                         ::testing::Values(ChoiceCase{"<Enter>", 1, 1}, ChoiceCase{"<Enter>", 2, 2},
                                           ChoiceCase{"<Esc>", 1, 0}, ChoiceCase{"<Right><Enter>", 1, 2},
                                           ChoiceCase{"<Left><Enter>", 1, 3},
                                           ChoiceCase{"<Right><Right><Right><Enter>", 1, 1},
                                           ChoiceCase{"<Tab><Enter>", 1, 2},
                                           ChoiceCase{"<S-Tab><Enter>", 1, 3}, ChoiceCase{"n", 1, 2},
                                           ChoiceCase{"C", 1, 3}, ChoiceCase{"xq<Enter>", 9, 3}));

TEST(Alert, ClickOnAButtonChoosesIt) {
  HeadlessConsole h;
  h.console().SetMouse(true);
  // Both clicks are queued before Alert runs; the first is outside the box and is ignored.
  h.screen().Click(0, 0);    // outside: nothing
  h.screen().Click(13, 42);  // on " No "
  EXPECT_EQ(Alert(h.console(), "Generate HTML table?", {"Yes", "No"}), 2);
}

TEST(Alert, PutsScreenColourAndCursorBack) {
  HeadlessConsole h;
  Console& c = h.console();
  c.Write(11, 30, "underneath");
  c.SetColour("GR+/B");
  c.SetPos(3, 4);
  c.SetCursor(1);
  c.Flush();
  // Taken after Flush, so it holds what was shown before the alert.
  const CellGrid before = h.screen().screen();
  h.Type("<Esc>");
  EXPECT_EQ(Alert(c, "Generate HTML table?", {"Yes", "No"}), 0);
  EXPECT_EQ(h.screen().screen(), before);
  EXPECT_EQ(c.ColourText().substr(0, 5), "GR+/B");
  EXPECT_EQ(h.screen().cursor().row, 3);
  EXPECT_EQ(h.screen().cursor().col, 4);
  EXPECT_EQ(h.screen().cursor().shape, 1);
  // The key that closed the alert remains the console's last key.
  EXPECT_EQ(c.last_key(), Key{KeyName::kEsc});
}

}  // namespace
}  // namespace quillon
