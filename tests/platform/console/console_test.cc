/*
 * Checks the Console against an in-memory HeadlessBackend, which records cells, colours, cursor,
 * tones and line-mode output and replays scripted input. The fixture gives ownership of a backend
 * to a Console and keeps a raw pointer so it can inspect the backend afterwards. It then takes
 * over the screen, so each test starts on a blank 25x80 grid. The tests cover drawing, colour and
 * cursor state, batching, both waits, key bindings and resize. They also cover line mode, which is
 * used before takeover, and the size check that takeover applies.
 */
#include <gtest/gtest.h>

#include "platform/console/console_core.h"
#include "platform/console/headless_backend.h"

namespace quillon {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() {
    // The pointer is taken before the move so the test can still read the backend the Console now
    // owns.
    auto backend = std::make_unique<HeadlessBackend>();
    headless_ = backend.get();
    console_ = std::make_unique<Console>(std::move(backend));
    // Drawing needs a taken-over screen, and the default headless size passes the size check.
    EXPECT_TRUE(console_->TakeOver().ok());
  }
  Console& console() { return *console_; }
  HeadlessBackend& headless() { return *headless_; }
  std::string Row(int row) { return headless_->RowText(row); }

  // Not owning: it points into the backend held by console_, so it is only valid while console_
  // lives.
  HeadlessBackend* headless_;
  std::unique_ptr<Console> console_;
};

TEST_F(ConsoleTest, GeometryOfTheDefaultScreen) {
  // MaxRow and MaxCol are last indexes, not counts: 25 rows of 80 columns.
  EXPECT_EQ(console().MaxRow(), 24);
  EXPECT_EQ(console().MaxCol(), 79);
  EXPECT_TRUE(headless().taken_over());
}

TEST_F(ConsoleTest, WritesInColourAndMovesTheCursor) {
  console().Write(0, 0, ".dbf View: x.dbf", "N/BG");
  EXPECT_EQ(Row(0).substr(0, 16), ".dbf View: x.dbf");
  // Colour is {foreground, background}; the colour string applies only to this write.
  EXPECT_EQ(headless().ColourAt(0, 3), (Colour{0, 3}));
  EXPECT_EQ(headless().ColourAt(0, 16), (Colour{7, 0}));  // untouched cell
  EXPECT_EQ(console().row(), 0);
  // Write leaves the cursor just past its text: column 0 plus 16 characters.
  EXPECT_EQ(console().col(), 16);
  console().WriteHere("!");
  EXPECT_EQ(Row(0).substr(16, 1), "!");
  // WriteHere takes the current colour, which the earlier Write did not change.
  EXPECT_EQ(headless().ColourAt(0, 16), (Colour{7, 0}));  // the current colour
}

TEST_F(ConsoleTest, ClipsAtTheEdges) {
  console().Write(3, 75, "abcdefgh");
  // Columns 75 to 79 hold five characters; the rest is clipped, not wrapped onto row 4.
  EXPECT_EQ(Row(3).substr(75), "abcde");
  EXPECT_EQ(Row(4), std::string(80, ' '));
  console().Write(30, 0, "outside");  // no crash, nothing drawn
  // Starting at column -2, "x" and "y" fall off the left edge and only "z" lands at column 0.
  console().Write(2, -2, "xyz");
  EXPECT_EQ(Row(2).substr(0, 2), "z ");
}

TEST_F(ConsoleTest, ControlCharactersNeverReachACell) {
  console().Write(1, 0, "a\x1B[2Jb\x07");
  // RowText returns UTF-8, so 11 bytes are "a", the three-byte arrow drawn for ESC, "[2Jb" and the
  // three-byte bullet drawn for BEL.
  EXPECT_EQ(Row(1).substr(0, 11), "a←[2Jb•");
  console().SetTextCodePage(CodePage{437});
  // The length argument keeps the leading NUL, which would otherwise end the literal.
  console().WriteBytes(2, 0, std::string("\x00\x0D\x0A\x9B", 4));
  // Bytes 00, 0D, 0A and 9B come out as a blank, ♪, ◙ and ¢: 1 + 3 + 3 + 2 = 9 bytes.
  EXPECT_EQ(Row(2).substr(0, 9), " ♪◙¢");
  // Every cell on row 1 holds a glyph code of at least 0x20.
  for (int col = 0; col < 80; ++col) EXPECT_GE(headless().screen().at(1, col).glyph, 0x20u);
}

TEST_F(ConsoleTest, WritesValuesThroughPictures) {
  // Six digit places right-align 42 in columns 67 to 72, and "/" is a literal at 73; the next
  // write starts at 74.
  console().WriteValue(0, 67, Value::Numeric(42), "999999/", "N/BG");
  console().WriteValue(0, 74, Value::Numeric(1000), "999999", "N/BG");
  EXPECT_EQ(Row(0).substr(67), "    42/  1000");
  // Settings are read at write time, so the next write uses the new date format.
  console().settings().date_format = "dd-mm-yy";
  // With "dd-mm-yy", 4 July 2001 is drawn as "04-07-01".
  console().WriteValue(1, 0, Value::OfDate(*Date::FromYmd(2001, 7, 4)), "@D");
  EXPECT_EQ(Row(1).substr(0, 8), "04-07-01");
  console().SetTextCodePage(CodePage{866});
  console().WriteValue(2, 0, Value::Character("\xA0\xA1"), "@!");  // аб in 866
  // Upper-casing happens in code page 866, and RowText gives two UTF-8 bytes per Cyrillic letter,
  // hence four bytes.
  EXPECT_EQ(Row(2).substr(0, 4), "АБ");
}

TEST_F(ConsoleTest, BoxesAndFill) {
  // Columns 1 to 6 give six frame glyphs of three bytes each, after the one-byte blank at column
  // 0.
  console().Box(1, 1, 4, 6, U"2");
  EXPECT_EQ(Row(1).substr(0, 1 + 6 * 3), " ╔════╗");
  // The interior is blanked: the blank, ║, four blanks and ║ come to 1 + 3 + 4 + 3 bytes.
  EXPECT_EQ(Row(2).substr(0, 1 + 3 + 4 + 3), " ║    ║");
  EXPECT_EQ(Row(4).substr(0, 1 + 6 * 3), " ╚════╝");
  console().Box(10, 0, 11, 3, U"1", "GR+/B");
  EXPECT_EQ(Row(10).substr(0, 12), "┌──┐");
  // The colour argument covers the frame down to its bottom-right corner.
  EXPECT_EQ(headless().ColourAt(11, 3), (Colour{14, 1}));
  // Nine characters name each piece clockwise from the top-left corner, then the fill; a two-row
  // box has no interior, so '#' is never drawn.
  console().Box(5, 10, 6, 12, U"╒═╕│╛═╘│#");
  EXPECT_EQ(Row(5).substr(10, 9), "╒═╕");
  // A single character is used for every piece, so columns 0 to 2 of the bottom row repeat it.
  console().Box(20, 0, 21, 2, U"░");
  EXPECT_EQ(Row(21).substr(0, 9), "░░░");
}

TEST_F(ConsoleTest, ClearUsesTheCurrentColour) {
  console().Write(5, 5, "xxxx");
  console().SetColour("W/B");
  // Only columns 6 and 7 of row 5 are blanked, in W/B, leaving the x at 5 and at 8.
  console().Clear(5, 6, 5, 7);
  EXPECT_EQ(Row(5).substr(5, 4), "x  x");
  EXPECT_EQ(headless().ColourAt(5, 6), (Colour{7, 1}));
  console().ClearAll();
  // ClearAll also uses the current colour, checked at the last cell.
  EXPECT_EQ(headless().ColourAt(24, 79), (Colour{7, 1}));
}

TEST_F(ConsoleTest, SaveAndRestoreRegions) {
  console().Write(3, 3, "keep me");
  ScreenImage whole = console().SaveAll();
  // Holds row 3, columns 3 to 6: "keep".
  ScreenImage part = console().Save(3, 3, 3, 6);
  console().ClearAll();
  console().Restore(part);
  // Restoring the part puts back only its four cells, at the position they were saved from.
  EXPECT_EQ(Row(3).substr(0, 10), "   keep   ");
  console().Restore(whole);
  EXPECT_EQ(Row(3).substr(0, 10), "   keep me");
  // Out-of-range corners are clipped, so the image is the whole screen.
  ScreenImage clipped = console().Save(-5, -5, 100, 100);  // clipped to the screen
  EXPECT_EQ(clipped.cells.rows(), 25);
  EXPECT_EQ(clipped.cells.cols(), 80);
}

TEST_F(ConsoleTest, NothingIsShownBeforeTheOutermostEndOfDrawing) {
  // Begins nest, and only the end that balances the first begin presents the screen.
  console().DispBegin();
  console().DispBegin();
  int presents = headless().present_count();
  console().Write(0, 0, "batched");
  console().DispEnd();
  EXPECT_EQ(headless().present_count(), presents);
  // Row reads what the backend has been shown, which is still blank.
  EXPECT_EQ(Row(0).substr(0, 7), "       ");
  console().DispEnd();
  EXPECT_EQ(Row(0).substr(0, 7), "batched");
  console().DispEnd();  // unbalanced end is harmless
}

TEST_F(ConsoleTest, ColourAndCursorGiveThePreviousBack) {
  // SetColour returns the previous setting as five comma-separated slots; slots the new text
  // leaves out keep their values.
  std::string before = console().SetColour("N/W,n/w*");
  EXPECT_EQ(before, "W/N,N/W,N/N,N/N,W/N");
  // Lower-case letters are accepted, and '*' makes the background bright: white 7 becomes 15.
  EXPECT_EQ(console().colour().enhanced(), (Colour{0, 15}));
  // The returned text is normalised to upper case and keeps the '*'.
  EXPECT_EQ(console().SetColour(before), "N/W,N/W*,N/N,N/N,W/N");
  EXPECT_EQ(console().ColourText(), before);
  // SetCursor returns the previous shape: the default 1, then the 0 just set.
  EXPECT_EQ(console().SetCursor(0), 1);
  EXPECT_EQ(console().SetCursor(2), 0);
  console().SetPos(7, 9);
  // The backend's cursor is {row, column, shape}, with shape 2 from the last SetCursor.
  EXPECT_EQ(headless().cursor(), (CursorState{7, 9, 2}));
}

TEST_F(ConsoleTest, IntensityOffDropsBrightBackgrounds) {
  console().settings().intensity = false;
  console().Write(0, 0, "x", "W/B*");
  // With intensity off, '*' is ignored and the background stays 1.
  EXPECT_EQ(headless().ColourAt(0, 0), (Colour{7, 1}));
}

TEST_F(ConsoleTest, EventWaitDeliversEventCodes) {
  headless().Type("<F7>a<Esc><C-PgDn><A-F1>");
  // Plain characters come back as their own code, and named keys as other codes; last_key records
  // the key behind each code.
  EXPECT_EQ(console().WaitEvent().code, 65574);
  EXPECT_EQ(console().WaitEvent().code, 'a');
  EXPECT_EQ(console().last_key(), (Key{KeyName::kChar, 'a'}));
  EXPECT_EQ(console().WaitEvent().code, 65551);
  EXPECT_EQ(console().last_key(), Key{KeyName::kEsc});
  EXPECT_EQ(console().WaitEvent().code, 589842);
  EXPECT_EQ(console().WaitEvent().code, 327712);
}

TEST_F(ConsoleTest, PointerEventsOnlyWhileTheMouseIsOn) {
  // The mouse is off, so the wait discards this report.
  headless().Click(3, 4);
  headless().Type("x");
  EXPECT_EQ(console().WaitEvent().code, 'x');  // the click was dropped
  console().SetMouse(true);
  EXPECT_TRUE(headless().mouse_on());
  headless().MoveMouse(1, 1);
  headless().Click(5, 6);
  // SetMouse(true) alone does not ask for motion, so the earlier move is skipped and the click
  // comes first.
  Event click = console().WaitEvent();  // motion not asked for
  EXPECT_EQ(click.code, event_code::kMouseLeftDown);
  EXPECT_EQ(click.row, 5);
  EXPECT_EQ(click.col, 6);
  // The second argument asks for motion reports as well.
  console().SetMouse(true, true);
  headless().MoveMouse(2, 3);
  Event move = console().WaitEvent();
  EXPECT_EQ(move.code, event_code::kMouseMove);
  EXPECT_EQ(move.row, 2);
}

// A wheel step scrolls a screen that takes the mouse as Up and Down do, for
// both waits; with the mouse off (a form) it is dropped like every report.
TEST_F(ConsoleTest, AWheelStepIsUpOrDownOnlyWhileTheMouseIsOn) {
  // Two wheel reports, one in each direction; feeding the string twice gives both waits a pair.
  const std::string wheel = "\x1b[<64;5;5M\x1b[<65;5;5M";
  console().SetMouse(true);
  headless().Feed(wheel + wheel);
  EXPECT_EQ(console().WaitEvent().key, Key{KeyName::kUp});
  EXPECT_EQ(console().WaitEvent().key, Key{KeyName::kDown});
  EXPECT_EQ(console().WaitKey(), Key{KeyName::kUp});
  EXPECT_EQ(console().WaitKey(), Key{KeyName::kDown});
  // With the mouse off, both waits drop the wheel reports and return the next typed key.
  console().SetMouse(false);
  headless().Feed(wheel);
  headless().Type("x");
  EXPECT_EQ(console().WaitEvent().key, (Key{KeyName::kChar, 'x'}));
  headless().Feed(wheel);
  headless().Type("y");
  EXPECT_EQ(console().WaitKey(), (Key{KeyName::kChar, 'y'}));
}

TEST_F(ConsoleTest, KeyWaitPollAndLastKey) {
  headless().Type("<Up><F2>");
  EXPECT_EQ(console().WaitKey(), Key{KeyName::kUp});
  // PollKey takes a pending key without waiting and updates last_key.
  EXPECT_EQ(console().PollKey(), FunctionKey(2));
  EXPECT_EQ(console().last_key(), FunctionKey(2));
  // With nothing pending, PollKey gives an empty Key and leaves last_key alone.
  EXPECT_EQ(console().PollKey(), Key{});  // nothing pending: no wait, no failure
  EXPECT_EQ(console().last_key(), FunctionKey(2));
}

// The key wait reads a Ctrl+letter as the named key it stands for and an Alt
// on a key without an Alt form as the plain key, keeps the typed key, and
// passes over an Alt+letter.
TEST_F(ConsoleTest, TheKeyWaitReadsKeysInItsForm) {
  // Traced: Ctrl+E is read as Up, Alt+Up as Up, Alt+x is skipped, and Ctrl+PgDn and Alt+F1 stay as
  // typed.
  headless().Type("<C-e><A-Up><A-x><C-PgDn><A-F1>");
  EXPECT_EQ(console().WaitKey(), Key{KeyName::kUp});
  // The typed key keeps its ctrl flag (the third field) even though the wait returned Up.
  EXPECT_EQ(console().last_typed_key(), (Key{KeyName::kChar, 'e', true}));
  EXPECT_EQ(console().WaitKey(), Key{KeyName::kUp});
  EXPECT_EQ(console().last_key(), Key{KeyName::kUp});
  EXPECT_TRUE(console().last_typed_key().alt);
  // Alt+x was passed over, so the next key returned is Ctrl+PgDn.
  EXPECT_EQ(console().WaitKey(), CtrlKey(KeyName::kPgDn));
  EXPECT_EQ(console().WaitKey(), AltKey(FunctionKey(1)));
}

TEST_F(ConsoleTest, PushedKeysAreReadAsTyped) {
  headless().Type("z");
  // Pushed keys are read before the typed "z" that was already waiting.
  console().PushKeys({Key{KeyName::kEnter}, FunctionKey(2), AltKey(Key{KeyName::kChar, 'x'}),
                      Key{KeyName::kChar, 'r', true}, Key{KeyName::kChar, 'q'}});
  EXPECT_EQ(console().WaitKey(), Key{KeyName::kEnter});
  // WaitEvent takes pushed keys too, giving F2's event code.
  EXPECT_EQ(console().WaitEvent().code, 65569);  // F2 as an event code
  // Pushed keys come back as the key wait reads them (Ctrl+R is PgUp); Alt+x
  // it never reads.
  EXPECT_EQ(console().WaitKey(), Key{KeyName::kPgUp});
  EXPECT_EQ(console().PollKey(), (Key{KeyName::kChar, 'q'}));
  // Once the pushed keys are used up, the script's "z" comes through.
  EXPECT_EQ(console().WaitKey(), (Key{KeyName::kChar, 'z'}));
}

TEST_F(ConsoleTest, AnEmptyScriptFailsInsteadOfHanging) {
  // The headless backend throws when its script is empty instead of blocking.
  EXPECT_THROW(console().WaitKey(), ScriptExhausted);
  EXPECT_THROW(console().WaitEvent(), ScriptExhausted);
}

TEST_F(ConsoleTest, OutputIsShownBeforeEveryWait) {
  console().DispBegin();
  console().Write(0, 0, "prompt");
  headless().Type("y");
  // The wait presents pending output even inside an open DispBegin.
  console().WaitKey();
  EXPECT_EQ(Row(0).substr(0, 6), "prompt");
  // Balances the begin above.
  console().DispEnd();
}

TEST_F(ConsoleTest, KeyBindings) {
  int runs = 0;
  console().SetKeyAction(FunctionKey(10), [&] { ++runs; });
  console().SetKeyAction(FunctionKey(9), [&] { runs += 10; });
  // Bindings match the exact key, so Alt+F10 finds nothing bound to F10.
  EXPECT_EQ(console().KeyAction(AltKey(FunctionKey(10))), nullptr);
  ASSERT_NE(console().KeyAction(FunctionKey(10)), nullptr);
  (*console().KeyAction(FunctionKey(10)))();
  EXPECT_EQ(runs, 1);
  console().SetKeyAction(FunctionKey(10), [&] { runs += 100; });  // a new action replaces the old
  (*console().KeyAction(FunctionKey(10)))();
  EXPECT_EQ(runs, 101);
  // Binding nullptr removes that key's action and leaves the others.
  console().SetKeyAction(FunctionKey(10), nullptr);
  EXPECT_EQ(console().KeyAction(FunctionKey(10)), nullptr);
  EXPECT_NE(console().KeyAction(FunctionKey(9)), nullptr);
}

TEST_F(ConsoleTest, ResizeKeepsWhatFitsAndTellsTheCaller) {
  console().Write(0, 0, "top left");
  console().Write(24, 70, "bottom");
  // The resize is queued as input, so WaitEvent reports it and the Console then adopts the new
  // size.
  headless().Resize(30, 100);
  Event event = console().WaitEvent();
  EXPECT_EQ(event.code, event_code::kResize);
  EXPECT_EQ(console().MaxRow(), 29);
  EXPECT_EQ(console().MaxCol(), 99);
  EXPECT_EQ(Row(0).substr(0, 8), "top left");
  // Growing keeps every cell of the old 25x80 area.
  EXPECT_EQ(Row(24).substr(70, 6), "bottom");
  headless().Resize(25, 80);
  headless().Type("k");
  // WaitKey does not return the resize as a key; it adopts the new size and then returns the typed
  // key.
  EXPECT_EQ(console().WaitKey(), (Key{KeyName::kChar, 'k'}));  // the key wait adopts the size quietly
  EXPECT_EQ(console().MaxCol(), 79);
}

TEST_F(ConsoleTest, TonesAreLogged) {
  // Arguments are the frequency in hertz and the length in ticks.
  console().Tone(440, 2);
  ASSERT_EQ(headless().tones().size(), 1u);
  EXPECT_EQ(headless().tones()[0].hertz, 440);
  EXPECT_EQ(headless().tones()[0].ticks, 2);
}

// Without TakeOver, LineText and LineBreak write to the backend's line output instead of cells.
TEST(ConsoleLineModeTest, TextBeforeTheScreenIsTakenOver) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* headless = backend.get();
  Console console(std::move(backend));
  console.LineBreak();
  console.LineText(" File ", "W+/N");
  console.LineText("x\x1B.dbf", "G+/N");
  console.LineBreak();
  // Control characters are turned into glyphs in line mode too, so ESC becomes the arrow.
  EXPECT_EQ(headless->line_output(), "\n File x←.dbf\n");
  // The four pieces are break, text, text and break; pieces 1 and 2 carry the colours of their
  // strings.
  ASSERT_EQ(headless->line_pieces().size(), 4u);
  EXPECT_EQ(headless->line_pieces()[1].colour, (Colour{15, 0}));
  EXPECT_EQ(headless->line_pieces()[2].colour, (Colour{10, 0}));
  EXPECT_FALSE(headless->taken_over());
}

TEST(ConsoleLineModeTest, ASmallScreenIsRefused) {
  // HeadlessBackend(rows, cols): 23 rows is one short, and the message names the minimum 80x24.
  Console console(std::make_unique<HeadlessBackend>(23, 80));
  Status status = console.TakeOver();
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("80x24"), std::string::npos);
  Console narrow(std::make_unique<HeadlessBackend>(25, 79));
  EXPECT_FALSE(narrow.TakeOver().ok());
  // Exactly 24 rows by 80 columns is accepted, so the limit includes its bounds.
  Console exact(std::make_unique<HeadlessBackend>(24, 80));
  EXPECT_TRUE(exact.TakeOver().ok());
}

}  // namespace
}  // namespace quillon
