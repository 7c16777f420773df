/*
 * Tests for single field entries and for RunEntryForm. Each test queues keys on a HeadlessConsole,
 * binds FieldEntry objects to values, either through VariableBlock or through a lambda that reads
 * on nullopt and writes otherwise, and runs the form. It then checks the written value, the screen
 * text and colours, the cursor, and how many keys are left unread. A test whose keys end before a
 * key that leaves the form expects ScriptExhausted, and then reads the screen as the unfinished
 * edit left it. OneEntry drives one entry at row 5, column 10; Form drives four entries on rows 6
 * to 9.
 */
#include "platform/console/field_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_console.h"

namespace quillon {
namespace {

using testing::HeadlessConsole;
using testing::Pair;

// Edits one value at row 5, column 10 with the keys given; returns whether
// it was written.
struct OneEntry {
  HeadlessConsole h;
  // The value the entry edits; tests set it before Run and read what the form wrote into it
  // afterwards.
  Value value;
  // The keys are queued before the entry is built, so RunEntryForm reads them from its first key.
  // In the default colours, W+/BG is the display colour and GR+/B the editing colour, as
  // DisplayAndEditColours shows. Run may be called again on the same fixture: each call adds keys
  // and builds a fresh entry over the current value.
  bool Run(std::string_view keys, std::string picture = {}, std::string colours = "W+/BG,GR+/B") {
    h.Type(keys);
    std::vector<FieldEntry> entries;
    entries.emplace_back(5, 10, VariableBlock(value), "value", std::move(picture), std::move(colours));
    // Returns RunEntryForm's result, which the tests treat as whether anything was written.
    return RunEntryForm(h.console(), entries);
  }
};

// The field width is the length of start. For example, "abc" is a three-place field, so in
// TypingAtTheLastPlaceStays End goes to the last place and x, y and z each overwrite it, giving
// "abz".
struct TextCase {
  const char* name;
  const char* start;
  const char* keys;
  const char* picture;
  const char* result;
};

class TextEntry : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextEntry, Keys) {
  const TextCase& c = GetParam();
  OneEntry e;
  e.value = Value::Character(c.start);
  e.Run(std::string(c.keys), c.picture);
  EXPECT_EQ(e.value.text, c.result);
  EXPECT_EQ(e.value.type, ValueType::kCharacter);
}

// Traced cases: ScrollingUpperCase fills ten places with "hello worl", and d then overwrites the
// last place, giving "HELLO WORD". TemplateLiterals has the cursor pass over the literal '-', so
// a, b, 1 and 2 fill "!!-99". The x is dropped, and the result takes the template's five places,
// not the start's ten. EndAfterLastNonBlank puts the cursor one past "abc". A full field keeps End
// on its last place.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEntry,
    ::testing::Values(
        TextCase{"Overwrite", "smith     ", "jones<Enter>", "", "jones     "},
        TextCase{"OverwriteKeepsTheRest", "smithers  ", "jo<Enter>", "", "joithers  "},
        TextCase{"Insert", "abc       ", "<Ins>XY<Enter>", "", "XYabc     "},
        TextCase{"InsertRefusedWhenFull", "abcdefghij", "<Ins>X<Enter>", "", "abcdefghij"},
        TextCase{"EndAfterLastNonBlank", "abc       ", "<End>d<Enter>", "", "abcd      "},
        TextCase{"EndOfFullField", "abcdefghij", "<End>Z<Enter>", "", "abcdefghiZ"},
        TextCase{"LeftRightHome", "abc       ", "<Right><Right>X<Left><Left>Y<Home>Z<Enter>", "",
                 "ZYX       "},
        TextCase{"Backspace", "abcdef    ", "<End><BS><BS><Enter>", "", "abcd      "},
        TextCase{"BackspaceAtStartDoesNothing", "abc", "<BS><Enter>", "", "abc"},
        TextCase{"Delete", "abcdef    ", "<Right><Del><Del><Enter>", "", "adef      "},
        TextCase{"CtrlYBlanksToTheEnd", "abcdef    ", "<Right><Right><C-y><Enter>", "", "ab        "},
        TextCase{"TypingAtTheLastPlaceStays", "abc", "<End>xyz<Enter>", "", "abz"},
        TextCase{"UpperCase", "abc       ", "<End>def<Enter>", "@!", "ABCDEF    "},
        TextCase{"ScrollingUpperCase", "          ", "hello world<Enter>", "@S5!", "HELLO WORD"},
        TextCase{"TemplateLiterals", "          ", "ab12x<Enter>", "@R !!-99", "AB-12"},
        TextCase{"EscWritesNothing", "smith     ", "jones<Esc>", "", "smith     "}),
    [](const ::testing::TestParamInfo<TextCase>& param_info) { return param_info.param.name; });

// Display draws the entry in the display colour without editing it; columns 9 and 15 stay blank
// around "smith".
TEST(FieldEntry, DisplayAndEditColours) {
  OneEntry e;
  e.value = Value::Character("smith");
  std::vector<FieldEntry> entries;
  entries.emplace_back(5, 10, VariableBlock(e.value), "value", "", "W+/BG,GR+/B");
  entries[0].Display(e.h.console());
  e.h.console().Flush();
  EXPECT_EQ(e.h.Text(5, 9, 15), " smith ");
  EXPECT_EQ(e.h.ColourAt(5, 10), Pair("W+/BG"));
  // No keys are queued, so the form stops during the first edit; by then the entry is in the
  // editing colour with the cursor on its first place.
  EXPECT_THROW(RunEntryForm(e.h.console(), entries), ScriptExhausted);
  EXPECT_EQ(e.h.ColourAt(5, 10), Pair("GR+/B"));
  EXPECT_EQ(e.h.screen().cursor().row, 5);
  EXPECT_EQ(e.h.screen().cursor().col, 10);
  EXPECT_EQ(e.h.screen().cursor().shape, 1) << "a hidden cursor shows while editing";
}

// With an empty colour pair, the entry edits in the second part of the console's colour setting.
TEST(FieldEntry, WithoutColoursUsesTheEnhancedColour) {
  OneEntry e;
  e.h.console().SetColour("N/W,n/W*");
  e.value = Value::Character("x");
  EXPECT_THROW(e.Run("", "", ""), ScriptExhausted);
  EXPECT_EQ(e.h.ColourAt(5, 10), Pair("n/W*"));
}

// After Enter writes "x" over "a", the entry is redrawn with the new text.
TEST(FieldEntry, EnterWritesAndTellsLastKey) {
  OneEntry e;
  e.value = Value::Character("abc");
  EXPECT_TRUE(e.Run("x<Enter>"));
  EXPECT_EQ(e.h.console().last_key(), Key{KeyName::kEnter});
  EXPECT_EQ(e.h.Text(5, 10, 12), "xbc");
  EXPECT_EQ(e.h.ColourAt(5, 10), Pair("W+/BG")) << "shown as not edited again";
}

// The block reads when given nullopt and writes when given a value; writes counts the write calls.
TEST(FieldEntry, UnchangedEntryIsNotWritten) {
  OneEntry e;
  int writes = 0;
  Value value = Value::Character("abc");
  std::vector<FieldEntry> entries;
  entries.emplace_back(
      5, 10,
      [&](const std::optional<Value>& v) {
        if (v) ++writes, value = *v;
        return value;
      },
      "value");
  // Right moves the cursor but changes nothing, so Enter writes nothing and RunEntryForm returns
  // false.
  e.h.Type("<Right><Enter>");
  EXPECT_FALSE(RunEntryForm(e.h.console(), entries));
  EXPECT_EQ(writes, 0);
}

// In a one-entry form, each of these keys writes the edit and ends the form. last_key reports
// which key it was, and zero pending input shows the key was used up.
struct LeaveCase {
  const char* keys;
  KeyName last_key;
};

class LeaveKeys : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveKeys, WriteAndLeaveAOneEntryForm) {
  OneEntry e;
  e.value = Value::Character("abc");
  EXPECT_TRUE(e.Run(GetParam().keys));
  EXPECT_EQ(e.value.text, "xbc");
  EXPECT_EQ(e.h.console().last_key(), Key{GetParam().last_key});
  EXPECT_EQ(e.h.screen().pending_input(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaveKeys,
                         ::testing::Values(LeaveCase{"x<Enter>", KeyName::kEnter},
                                           LeaveCase{"x<Up>", KeyName::kUp},
                                           LeaveCase{"x<Down>", KeyName::kDown},
                                           LeaveCase{"x<PgUp>", KeyName::kPgUp},
                                           LeaveCase{"x<PgDn>", KeyName::kPgDn}));

// An Esc typed just before a key that leaves the entry arrives with it as
// one Alt-modified key: the edit is cancelled, nothing is written, and the
// key after the pair is left for whoever reads next.
class EscPairKeys : public ::testing::TestWithParam<const char*> {};

// The keys are "x", an Alt pair, then "y". The x is discarded, and y stays queued.
TEST_P(EscPairKeys, CancelTheEditAndWriteNothing) {
  OneEntry e;
  e.value = Value::Character("abc");
  EXPECT_FALSE(e.Run(std::string("x") + GetParam() + "y"));
  EXPECT_EQ(e.value.text, "abc");
  EXPECT_EQ(e.h.Text(5, 10, 12), "abc") << "the entry shows the value it was cancelled back to";
  EXPECT_EQ(e.h.screen().pending_input(), 1u) << "the key after the pair is not read by the entry";
}

INSTANTIATE_TEST_SUITE_P(Cases, EscPairKeys,
                         ::testing::Values("<A-Enter>", "<A-Down>", "<A-Up>", "<A-Left>", "<A-Right>",
                                           "<A-PgUp>", "<A-PgDn>", "<A-Tab>"));

// x overwrites place 0. The Alt keys neither move the cursor nor act as their plain keys (Alt+y
// does not blank), so z lands on place 1, giving "xzc".
TEST(FieldEntry, OtherAltKeysNeitherEditNorLeave) {
  OneEntry e;
  e.value = Value::Character("abc");
  EXPECT_TRUE(e.Run("x<A-Home><A-End><A-BS><A-Del>z<A-y><Enter>"));
  EXPECT_EQ(e.value.text, "xzc");
}

// Keys that are no character type nothing, in a page that would hold any
// character: Shift+Tab, function keys, Ctrl with a named key, Ins.
TEST(FieldEntry, KeysThatAreNoCharacterTypeNothing) {
  OneEntry e;
  // A UTF-8 page holds any character, so nothing here can be refused as outside the page; the x
  // alone is kept because the other keys type nothing.
  e.h.console().SetTextCodePage(CodePage{CodePage::kUtf8});
  e.value = Value::Character("abc");
  EXPECT_TRUE(e.Run("x<S-Tab><F2><C-PgUp><S-F3><Ins><Enter>"));
  EXPECT_EQ(e.value.text, "xbc");
}

// Width and decimals go into Value::Numeric and must come back unchanged after the edit.
struct NumberCase {
  const char* name;
  double start;
  int width, decimals;
  const char* picture;
  const char* keys;
  double result;
};

class NumberEntry : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberEntry, Keys) {
  const NumberCase& c = GetParam();
  OneEntry e;
  e.value = Value::Numeric(c.start, c.width, c.decimals);
  e.Run(c.keys, c.picture);
  EXPECT_DOUBLE_EQ(e.value.number, c.result);
  EXPECT_EQ(e.value.width, c.width);
  EXPECT_EQ(e.value.decimals, c.decimals);
}

// FirstKeyClears: typing as the first key replaces 123, so the result is 45, not a mix with the
// old digits. EditKeepsDigits starts with End, which does not clear. The six-place "  1234" is
// full, so End stays on the 4, Del removes it, and 9 fills that place, giving 1239. In the "Holds"
// cases, Enter is refused and the later Esc leaves without writing. With width 0, the number is
// shown in ten columns, as NumberShownInItsWidth checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberEntry,
    ::testing::Values(NumberCase{"FirstKeyClears", 123, 5, 0, "@9", "45<Enter>", 45},
                      NumberCase{"LettersRefused", 0, 5, 0, "@9", "1a2b<Enter>", 12},
                      NumberCase{"PointRefusedWithoutDecimals", 0, 5, 0, "@9", "1.5<Enter>", 15},
                      NumberCase{"Decimals", 0, 8, 2, "@9", "3.14<Enter>", 3.14},
                      NumberCase{"Negative", 0, 6, 0, "", "-42<Enter>", -42},
                      NumberCase{"MisplacedSignHolds", 7, 6, 0, "", "4-2<Enter><Esc>", 7},
                      NumberCase{"TooWideForDecimalsHolds", 0, 6, 2, "", "12345<Enter><Esc>", 0},
                      NumberCase{"ClearedIsZero", 9, 4, 0, "", "<C-y><Enter>", 0},
                      NumberCase{"EditKeepsDigits", 1234, 6, 0, "", "<End><Del>9<Enter>", 1239},
                      NumberCase{"Template", 5, 6, 0, "999", "12<Enter>", 12},
                      NumberCase{"TemplatePoint", 0, 7, 2, "999.99", "12.5<Enter>", 12.5},
                      NumberCase{"DefaultWidth", 0, 0, 0, "", "25<Enter>", 25}),
    [](const ::testing::TestParamInfo<NumberCase>& param_info) { return param_info.param.name; });

TEST(FieldEntry, NumberShownInItsWidth) {
  OneEntry e;
  e.value = Value::Numeric(0, 0, 0);
  EXPECT_TRUE(e.Run("25<Enter>"));
  EXPECT_EQ(e.h.Text(5, 10, 19), "        25");
}

// 31021999 fills "31-02-1999", which Enter refuses. Home then 28 overwrites only the day, and the
// second Enter accepts 28-02-1999.
TEST(FieldEntry, DateEntryRefusesImpossibleDates) {
  OneEntry e;
  e.value = Value::OfDate(*Date::FromYmd(1970, 5, 12));
  EXPECT_EQ(e.h.console().settings().date_format, "dd-mm-yyyy");
  EXPECT_TRUE(e.Run("31021999<Enter><Home>28<Enter>", "@D"));
  EXPECT_EQ(e.value.date, *Date::FromYmd(1999, 2, 28));
  EXPECT_EQ(e.h.Text(5, 10, 19), "28-02-1999");
}

TEST(FieldEntry, DateEntryAcceptsOnlyDigitsAndSkipsSeparators) {
  OneEntry e;
  e.value = Value::OfDate(Date());
  // x, - and / are refused. The digits 0,1,0,1,2,0,0,0 fill dd, mm and yyyy in turn, skipping the
  // separators, giving 01-01-2000.
  EXPECT_TRUE(e.Run("0x1-0/12000<Enter>", "@D"));
  EXPECT_EQ(e.value.date, *Date::FromYmd(2000, 1, 1));
}

TEST(FieldEntry, BlankDateIsTheEmptyDate) {
  OneEntry e;
  e.value = Value::OfDate(*Date::FromYmd(1970, 5, 12));
  // Ctrl+Y blanks every place, and a blank date is written as the empty date.
  EXPECT_TRUE(e.Run("<C-y><Enter>", "@D"));
  EXPECT_TRUE(e.value.date.empty());
}

// The invalid-date notice is looked for on row 0, columns 60 to 71; without the scoreboard those
// twelve columns stay blank.
TEST(FieldEntry, InvalidDateNoticeOnlyWithTheScoreboard) {
  for (bool scoreboard : {true, false}) {
    OneEntry e;
    e.h.console().settings().scoreboard = scoreboard;
    e.value = Value::OfDate(Date());
    EXPECT_THROW(e.Run("31021999<Enter>", "@D"), ScriptExhausted);
    EXPECT_EQ(e.h.Text(0, 60, 71), scoreboard ? "Invalid date" : std::string(12, ' '));
  }
}

// The insert-mode notice appears on row 0 from column 60, only when the scoreboard is on.
TEST(FieldEntry, InsertNoticeOnlyWithTheScoreboard) {
  for (bool scoreboard : {true, false}) {
    OneEntry e;
    e.h.console().settings().scoreboard = scoreboard;
    e.value = Value::Character("abc");
    EXPECT_THROW(e.Run("<Ins>"), ScriptExhausted);
    EXPECT_EQ(e.h.Text(0, 60, 62), scoreboard ? "Ins" : "   ");
  }
}

// Both fixtures start from cursor shape 2. One Ins shows shape 2 for insert mode, and a second Ins
// returns to overwrite with shape 1.
TEST(FieldEntry, InsTogglesTheCursorShape) {
  OneEntry e;
  e.h.console().SetCursor(2);
  e.value = Value::Character("abc");
  EXPECT_THROW(e.Run("<Ins>"), ScriptExhausted);
  EXPECT_EQ(e.h.screen().cursor().shape, 2);
  OneEntry f;
  f.h.console().SetCursor(2);
  f.value = Value::Character("abc");
  EXPECT_THROW(f.Run("<Ins><Ins>"), ScriptExhausted);
  EXPECT_EQ(f.h.screen().cursor().shape, 1) << "overwrite: the normal shape";
}

// x is inserted before "ab", and the trailing blank falls off the three places. When the form
// ends, the console's cursor shape is back to 0.
TEST(FieldEntry, CursorShapePutBack) {
  OneEntry e;
  e.h.console().SetCursor(0);
  e.value = Value::Character("ab ");
  e.Run("<Ins>x<Enter>");
  EXPECT_EQ(e.h.console().cursor_shape(), 0);
  EXPECT_EQ(e.value.text, "xab");
}

// With picture "Y", x is refused and y gives true, shown as "Y". The second and third Runs reuse
// the fixture: n gives false, and without a picture t gives true, shown as "T".
TEST(FieldEntry, LogicalYesNo) {
  OneEntry e;
  e.value = Value::Logical(false);
  EXPECT_TRUE(e.Run("xy<Enter>", "Y"));
  EXPECT_TRUE(e.value.logical);
  EXPECT_EQ(e.h.Text(5, 10, 10), "Y");
  e.Run("n<Enter>", "Y");
  EXPECT_FALSE(e.value.logical);
  e.Run("t<Enter>", "");
  EXPECT_TRUE(e.value.logical);
  EXPECT_EQ(e.h.Text(5, 10, 10), "T");
}

// The rows of the screen, one a line.
std::string ScreenText(const HeadlessConsole& h) {
  std::string text;
  // Rows 0 to 24 are the 25 rows of the console's default size.
  for (int row = 0; row <= 24; ++row) text += h.Row(row) + "\n";
  return text;
}

// Each case runs twice. The first run pushes the typed characters and no more keys, so the form
// stops while the alert is still on screen. The second run adds Enter to close the alert, then z
// and Enter. For example, in page 1252 "abЖ" keeps "ab", and z fills the third place, giving "abz
// ".
TEST(FieldEntry, CharactersOutsideTheCodePageAreRefusedWithAnAlert) {
  struct Case {
    int page;
    std::u32string typed;  // the last character is refused
    const char* message;   // the alert's
    std::string result;    // after the alert is closed and "z" typed
  };
  const Case cases[] = {
      {437, U"é€", "€ (U+20AC) is not in code page 437", "\x82z  "},  // é is 0x82 in 437
      {437, U"Ł", "Ł (U+0141) is not in code page 437", "z   "},
      {1252, U"abЖ", "Ж (U+0416) is not in code page 1252", "abz "},
      {28595, U"é", "é (U+00E9) is not in code page ISO-8859-5", "z   "},
      // A terminal sends no such key, but a key action may push one.
      {CodePage::kUtf8, U"a漢", "U+6F22 cannot be typed: it does not take one screen column", "az  "},
  };
  for (const Case& c : cases) {
    std::vector<Key> typed;
    // The typed characters are built directly as character keys rather than parsed from notation.
    for (char32_t glyph : c.typed) typed.push_back(Key{KeyName::kChar, glyph});
    OneEntry alerted;
    alerted.h.console().SetTextCodePage(CodePage{c.page});
    alerted.value = Value::Character("    ");
    // Pushed keys are read before the keys Run queues, so the refused character comes before the
    // Enter that closes the alert.
    alerted.h.console().PushKeys(typed);
    EXPECT_THROW(alerted.Run(""), ScriptExhausted) << c.message;
    EXPECT_NE(ScreenText(alerted.h).find(c.message), std::string::npos) << ScreenText(alerted.h);
    // The alert closed, what was typed before the refused character stays.
    OneEntry e;
    e.h.console().SetTextCodePage(CodePage{c.page});
    e.value = Value::Character("    ");
    e.h.console().PushKeys(typed);
    EXPECT_TRUE(e.Run("<Enter>z<Enter>")) << c.message;
    EXPECT_EQ(e.value.text, c.result) << c.message;
    // Once closed, the alert's text is no longer anywhere on the screen.
    EXPECT_EQ(ScreenText(e.h).find(c.message), std::string::npos) << ScreenText(e.h);
  }
}

// A character the page holds is stored as one byte of that page, so the two-place value keeps its
// trailing blank.
TEST(FieldEntry, CharactersThePageHoldsAreStoredAsItsBytes) {
  OneEntry f;
  f.h.console().SetTextCodePage(CodePage{1252});
  f.value = Value::Character("  ");
  f.Run("€<Enter>");
  EXPECT_EQ(f.value.text, "\x80 ");
}

// Edits act on whole characters while the value keeps its eight bytes, with blanks filling any
// bytes freed. Deleting the two-byte é gives "abc" plus five blanks. Writing Z over it gives
// "Zabc" plus four. Writing X after it keeps é and replaces the a.
TEST(FieldEntry, Utf8TextIsEditedByWholeCharacters) {
  struct Case {
    const char* keys;
    const char* result;
  };
  // "éabc" and three blanks: eight bytes, seven characters.
  for (const Case& c : {Case{"<Del><Enter>", "abc     "}, Case{"Z<Enter>", "Zabc    "},
                        Case{"<Right>X<Enter>", "\xc3\xa9Xbc   "}, Case{"<Right><BS><Enter>", "abc     "},
                        Case{"<End><Left><Left><Left><Left>Y<Enter>", "Yabc    "}}) {
    OneEntry e;
    e.h.console().SetTextCodePage(CodePage{CodePage::kUtf8});
    e.value = Value::Character(
        "\xc3\xa9"
        "abc   ");
    e.Run(c.keys);
    EXPECT_EQ(e.value.text, c.result) << c.keys;
  }
  OneEntry e;
  e.h.console().SetTextCodePage(CodePage{CodePage::kUtf8});
  e.value = Value::Character(
      "\xc3\xa9"
      "abc   ");
  // The screen shows one column per character, so one Right from é leaves the cursor on column 11,
  // on the a.
  EXPECT_THROW(e.Run("<Right>"), ScriptExhausted);
  EXPECT_EQ(e.h.Text(5, 10, 16), "éabc   ");
  EXPECT_EQ(e.h.screen().cursor().col, 11);
}

// The five characters take columns 10 to 14, and blanks pad the entry out to column 17. The x's at
// columns 9 and 18 show that nothing is drawn outside those eight columns.
TEST(FieldEntry, Utf8EntryCoversAColumnForEachByte) {
  // Eight bytes, five characters: the entry covers the eight columns a
  // value of eight one-byte characters would, in its colours.
  OneEntry e;
  e.h.console().SetTextCodePage(CodePage{CodePage::kUtf8});
  e.value = Value::Character(
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA ");  // "Łódź "
  std::vector<FieldEntry> entries;
  entries.emplace_back(5, 10, VariableBlock(e.value), "value", "", "W+/BG,GR+/B");
  e.h.console().Write(5, 0, std::string(30, 'x'));
  EXPECT_THROW(RunEntryForm(e.h.console(), entries), ScriptExhausted);
  EXPECT_EQ(e.h.Text(5, 9, 18), "xŁódź    x");
  for (int col = 10; col <= 17; ++col) EXPECT_EQ(e.h.ColourAt(5, col), Pair("GR+/B")) << col;
}

// The 20-place value is shown in five columns. After seven letters the cursor is at place 7, so
// the view starts at place 3 and shows "defg " in columns 10 to 14 with the cursor on column 14.
// Column 15 is left blank.
TEST(FieldEntry, ScrollingEntryShowsItsWidthAndFollowsTheCursor) {
  OneEntry e;
  e.value = Value::Character(std::string(20, ' '));
  EXPECT_THROW(e.Run("abcdefg", "@S5"), ScriptExhausted);
  EXPECT_EQ(e.h.Text(5, 9, 15), " defg  ");
  EXPECT_EQ(e.h.screen().cursor().col, 14);
}

// A full 100-place field: End goes to the last place, and the view scrolls so that it sits on
// column 79, the screen's last.
TEST(FieldEntry, WideEntryScrollsAtTheScreenEdge) {
  OneEntry e;
  e.value = Value::Character(std::string(100, 'a'));
  std::vector<FieldEntry> entries;
  entries.emplace_back(5, 70, VariableBlock(e.value), "value");
  e.h.Type("<End>");
  EXPECT_THROW(RunEntryForm(e.h.console(), entries), ScriptExhausted);
  EXPECT_EQ(e.h.screen().cursor().col, 79);
  EXPECT_EQ(e.h.Text(5, 70, 79), std::string(10, 'a'));
}

// With right set to 59, the entry uses columns 50 to 59. End shows the last ten places, ending in
// z, with the cursor on it at column 59. Home then x puts x at column 50 and the cursor at 51. The
// | at column 60 is never drawn over.
TEST(FieldEntry, RightLimitKeepsTheEntryInsideItsArea) {
  // A 65,000-place text: End shows its tail in the columns up to the limit,
  // Home its head; nothing is drawn right of the limit.
  OneEntry e;
  e.value = Value::Character(std::string(64999, 'a') + "z");
  e.h.console().Write(5, 60, "|");
  std::vector<FieldEntry> entries;
  entries.emplace_back(5, 50, VariableBlock(e.value), "value");
  entries.back().right = 59;
  e.h.Type("<End>");
  EXPECT_THROW(RunEntryForm(e.h.console(), entries), ScriptExhausted);
  EXPECT_EQ(e.h.Text(5, 50, 60), "aaaaaaaaaz|");
  EXPECT_EQ(e.h.screen().cursor().col, 59);
  e.h.Type("<Home>x");
  EXPECT_THROW(RunEntryForm(e.h.console(), entries), ScriptExhausted);
  EXPECT_EQ(e.h.Text(5, 50, 60), "xaaaaaaaaa|");
  EXPECT_EQ(e.h.screen().cursor().col, 51);
}

// valid gets the value and whether it changed. 101 is refused. The cursor stays after it, so 0
// makes 1010, which is also refused. Home, Ctrl+Y and 100 then pass, so three values were checked.
// The next runs reuse the entry and start again from an untouched 0.
TEST(FieldEntry, ValidHoldsTheCursorUntilItPasses) {
  // The go-to-record check: unchanged passes, changed must be 1..100.
  OneEntry e;
  e.value = Value::Numeric(0, 0, 0);
  std::vector<Value> checked;
  std::vector<FieldEntry> entries;
  entries.emplace_back(13, 49, VariableBlock(e.value), "record_number");
  entries[0].valid = [&](const Value& v, bool changed) {
    checked.push_back(v);
    return !changed || (v.number >= 1 && v.number <= 100);
  };
  e.h.Type("101<Enter>0<Enter><Home><C-y>100<Enter>");
  EXPECT_TRUE(RunEntryForm(e.h.console(), entries));
  EXPECT_EQ(e.value.number, 100);
  ASSERT_EQ(checked.size(), 3u);
  EXPECT_EQ(checked[0].number, 101);
  EXPECT_EQ(checked[1].number, 1010) << "typing after a refusal goes on at the cursor";
  e.h.Type("<Enter>");
  e.value = Value::Numeric(0, 0, 0);
  EXPECT_FALSE(RunEntryForm(e.h.console(), entries)) << "untouched 0 passes and is not written";
  e.h.Type("0<Enter><Esc>");
  EXPECT_FALSE(RunEntryForm(e.h.console(), entries)) << "a typed 0 is a change and is refused";
  EXPECT_EQ(e.h.console().last_key(), Key{KeyName::kEsc});
}

// A form of four text entries A..D on rows 6..9.
struct Form {
  // The vector is never resized after the entries are bound to its elements; edits are read back
  // from those elements.
  HeadlessConsole h;
  std::vector<Value> values{Value::Character("a"), Value::Character("b"), Value::Character("c"),
                            Value::Character("d")};
  std::vector<FieldEntry> entries;
  Form() {
    for (int i = 0; i < 4; ++i) {
      // Entries are named A to D, on rows 6 to 9 at column 18.
      entries.emplace_back(6 + i, 18, VariableBlock(values[i]), std::string(1, static_cast<char>('A' + i)));
    }
  }
  // Joins the four one-character texts, so "a234" reads as A through D.
  std::string Values() const {
    std::string all;
    for (const Value& v : values) all += v.text;
    return all;
  }
};

struct FormCase {
  const char* name;
  const char* keys;
  const char* values;
};

class FormKeys : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormKeys, Keys) {
  Form f;
  f.h.Type(GetParam().keys);
  RunEntryForm(f.h.console(), f.entries);
  EXPECT_EQ(f.Values(), GetParam().values);
  EXPECT_EQ(f.h.screen().pending_input(), 0u);
}

// DownAndUp: Down, Down reaches C and 3 is typed. Up goes to B and 2 is typed. Enter goes to C,
// Enter to D, 4 is typed, and Enter on the last entry ends the form. EscKeepsEarlierEntries: Enter
// has already written 1 to A, so Esc on B drops only the 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormKeys,
    ::testing::Values(FormCase{"EnterGoesToTheNext", "1<Enter>2<Enter>3<Enter>4<Enter>", "1234"},
                      FormCase{"DownAndUp", "<Down><Down>3<Up>2<Enter><Enter>4<Enter>", "a234"},
                      FormCase{"UpOnTheFirstEnds", "1<Up>", "1bcd"},
                      FormCase{"DownOnTheLastEnds", "<Down><Down><Down>4<Down>", "abc4"},
                      FormCase{"PgDnEnds", "1<Enter>2<PgDn>", "12cd"},
                      FormCase{"PgUpEnds", "<Down>2<PgUp>", "a2cd"},
                      FormCase{"EscKeepsEarlierEntries", "1<Enter>2<Esc>", "1bcd"}),
    [](const ::testing::TestParamInfo<FormCase>& param_info) { return param_info.param.name; });

TEST(RunEntryForm, WhenFalseSkipsTheEntryEachTimeItIsReached) {
  Form f;
  bool enter_b = false;
  // when is asked on each arrival. D's check reads A's current text, so editing A earlier in the
  // same run decides whether D is entered.
  f.entries[1].when = [&] { return enter_b; };
  f.entries[3].when = [&] { return f.values[0].text == "y"; };
  f.h.Type("1<Enter>3<Up>x<Enter><Enter>");  // B skipped both ways; D skipped: Enter on C ends
  RunEntryForm(f.h.console(), f.entries);
  EXPECT_EQ(f.Values(), "xb3d");
  enter_b = true;
  // With B allowed and A now "y": y goes to A, b to B, Enter keeps C, D is entered and gets 4.
  f.h.Type("y<Enter>b<Enter><Enter>4<Enter>");
  RunEntryForm(f.h.console(), f.entries);
  EXPECT_EQ(f.Values(), "yb34");
}

TEST(RunEntryForm, NoEntryEnteredEndsAtOnce) {
  Form f;
  for (FieldEntry& entry : f.entries) entry.when = [] { return false; };
  // No keys are queued and nothing is thrown, so a form with no enterable entry ends without
  // reading a key and writes nothing.
  EXPECT_FALSE(RunEntryForm(f.h.console(), f.entries));
}

TEST(RunEntryForm, EdgesCanHoldTheCursor) {
  Form f;
  // With edges held, Up on A stays on A, and Down from A goes to B, C, D and then stays on D.
  // Enter on the last entry still ends the form.
  f.h.Type("<Up>1<Down><Down><Down><Down>4<Enter>");
  RunEntryForm(f.h.console(), f.entries, ReadOptions{.exit_at_edges = false});
  EXPECT_EQ(f.Values(), "1bc4");
}

TEST(RunEntryForm, DisplaysEveryEntryAndTurnsTheMouseOff) {
  Form f;
  f.h.console().SetMouse(true);
  bool mouse_during = true;
  // The valid check runs during the form, so it records the mouse state while editing.
  f.entries[0].valid = [&](const Value&, bool) {
    mouse_during = f.h.console().mouse();
    return true;
  };
  f.h.Type("<Enter><Esc>");
  RunEntryForm(f.h.console(), f.entries);
  // Only A and B were visited, yet D's value is on screen, so all four entries are drawn at the
  // start.
  EXPECT_EQ(f.h.Text(9, 18, 18), "d");
  EXPECT_FALSE(mouse_during);
  EXPECT_TRUE(f.h.console().mouse());
  EXPECT_TRUE(f.h.screen().mouse_on());
}

TEST(RunEntryForm, KeyActionRunsAndItsPushedKeysAreTyped) {
  // The field picker on F10 types a field name into the entry at the cursor.
  Form f;
  // Four Rights put the cursor on the first blank inside the parentheses, where F10's pushed
  // "NAME" is typed over the blanks.
  f.values[0] = Value::Character("key(       )");
  int runs = 0;
  f.h.console().SetKeyAction(FunctionKey(10), [&] {
    ++runs;
    f.h.console().PushKeys(*ParseKeys("NAME"));
  });
  f.h.Type("<Right><Right><Right><Right><F10><Enter><Esc>");
  RunEntryForm(f.h.console(), f.entries);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(f.values[0].text, "key(NAME   )");
  // Clearing the action leaves F10 with no effect, so runs stays at 1.
  f.h.console().SetKeyAction(FunctionKey(10), {});
  f.h.Type("<F10><Esc>");
  RunEntryForm(f.h.console(), f.entries);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace quillon
