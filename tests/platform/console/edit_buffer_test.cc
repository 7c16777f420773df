/*
 * Tests EditBuffer, which holds a value's text at a fixed byte length together with a cursor and
 * the picture's rules. Result() turns that text back into a typed value, or nothing when the text
 * does not parse. A helper replays key notation onto buffer calls the way a field entry would, and
 * keeps insert mode itself because the buffer takes the mode with each Type call. Tables cover
 * free text, templates, code pages, UTF-8 byte-length keeping, numbers, dates and logicals; each
 * case gives the text, cursor and refusals expected afterwards.
 */
#include "platform/console/edit_buffer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/console/key.h"

namespace quillon {
namespace {

// Plays keys in the key notation ("ab<Left><Ins>c") on a buffer, as a field
// entry would: characters are typed, <Ins> toggles insert mode, the moving
// and deleting keys call the buffer's moves. Returns how many typed
// characters were refused.
int Play(EditBuffer& buffer, std::string_view keys) {
  // Bad notation fails the test and reports no refusals.
  std::optional<std::vector<Key>> parsed = ParseKeys(keys);
  if (!parsed) {
    ADD_FAILURE() << "bad key notation: " << keys;
    return 0;
  }
  // Insert mode starts off, so typing overwrites until <Ins> toggles it.
  bool insert = false;
  int refused = 0;
  for (const Key& key : *parsed) {
    switch (key.name) {
      case KeyName::kChar:
        // Ctrl+Y arrives as a character key with the ctrl flag; either case blanks from the cursor
        // to the end instead of being typed.
        if (key.ctrl && (key.ch == 'y' || key.ch == 'Y')) {
          buffer.DeleteToEnd();
        } else if (buffer.Type(key.ch, insert) != TypeOutcome::kTyped) {
          ++refused;
        }
        break;
      case KeyName::kInsert:
        insert = !insert;
        break;
      case KeyName::kLeft:
        buffer.Left();
        break;
      case KeyName::kRight:
        buffer.Right();
        break;
      case KeyName::kHome:
        buffer.Home();
        break;
      case KeyName::kEnd:
        buffer.End();
        break;
      case KeyName::kBackspace:
        buffer.Backspace();
        break;
      case KeyName::kDelete:
        buffer.Delete();
        break;
      default:
        // Keys with no buffer move, such as Up, fail the test rather than being skipped silently.
        ADD_FAILURE() << "key the buffer has no move for: " << KeyNotation(key);
    }
  }
  return refused;
}

// Settings that store each character as its UTF-8 bytes; the field keeps its byte length through
// every edit.
EditSettings Utf8() {
  EditSettings settings;
  settings.code_page = CodePage{CodePage::kUtf8};
  return settings;
}

// ---- Text ---------------------------------------------------------------------

struct TextCase {
  const char* name;
  const char* start;
  const char* picture;
  const char* keys;
  const char* text;  // the buffer afterwards
  size_t pos;        // the cursor afterwards
  int refused;       // typed characters refused
};

class TextEdits : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextEdits, Keys) {
  const TextCase& c = GetParam();
  // Default settings; the cases use only ASCII.
  EditBuffer buffer(Value::Character(c.start), ParsePicture(c.picture), EditSettings{});
  EXPECT_EQ(Play(buffer, c.keys), c.refused);
  EXPECT_EQ(buffer.text(), c.text);
  EXPECT_EQ(buffer.pos(), c.pos);
  std::optional<Value> result = buffer.Result();
  ASSERT_TRUE(result.has_value());
  // The result stays a Character value equal to the text, trailing blanks included.
  EXPECT_EQ(result->type, ValueType::kCharacter);
  EXPECT_EQ(result->text, c.text);
}

// Traced: "abc   " with <Ins>XY shifts the text right and drops two trailing blanks to keep six
// places. "abcd" has no trailing blank, so inserting X and Y is refused twice. "@R !!-99" takes
// "ab12" as "AB-12" and leaves the cursor on the last place, 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEdits,
    ::testing::Values(
        // Free layout: overwrite, insert, the width limit.
        TextCase{"Overwrite", "smithers", "", "jo", "joithers", 2, 0},
        TextCase{"InsertShiftsRight", "abc   ", "", "<Ins>XY", "XYabc ", 2, 0},
        TextCase{"InsertDropsOnlyABlank", "abc ", "", "<Ins>X", "Xabc", 1, 0},
        TextCase{"InsertRefusedWhenTheLastPlaceIsUsed", "abcd", "", "<Ins>X<Right>Y", "abcd", 1, 2},
        TextCase{"TypingAtTheLastPlaceStaysThere", "abc", "", "<End>xyz", "abz", 2, 0},
        TextCase{"EndGoesAfterTheLastNonBlank", "ab d  ", "", "<End>e", "ab de ", 5, 0},
        TextCase{"EndOfAFullTextIsTheLastPlace", "abcd", "", "<End>", "abcd", 3, 0},
        TextCase{"EndOfABlankTextIsTheFirstPlace", "    ", "", "<End>", "    ", 0, 0},
        TextCase{"LeftStopsAtTheFirstPlace", "abc", "", "<Left><Left>X", "Xbc", 1, 0},
        TextCase{"RightStopsAtTheLastPlace", "abc", "", "<Right><Right><Right><Right>X", "abX", 2, 0},
        // Deleting shifts the rest left and pads with a blank.
        TextCase{"DeleteAtTheCursor", "abcdef", "", "<Right><Del><Del>", "adef  ", 1, 0},
        TextCase{"BackspaceBeforeTheCursor", "abcdef  ", "", "<End><BS><BS>", "abcd    ", 4, 0},
        TextCase{"BackspaceAtTheStartDoesNothing", "abc", "", "<BS>", "abc", 0, 0},
        TextCase{"CtrlYBlanksFromTheCursor", "abcdef", "", "<Right><Right><C-y>", "ab    ", 2, 0},
        // Functions.
        TextCase{"UpperCaseFunction", "abc   ", "@!", "<End>de", "ABCDE ", 5, 0},
        TextCase{"ScrollingKeepsTheWholeText", "          ", "@S4", "hello", "hello     ", 5, 0},
        // A template: literals stay put and the cursor passes over them.
        TextCase{"TemplateSkipsLiterals", "", "@R !!-99", "ab12", "AB-12", 4, 0},
        TextCase{"TemplateStartsOnItsFirstPlace", "", "@R (99)", "7", "(7 )", 2, 0},
        TextCase{"TemplateLeftSkipsLiterals", "", "@R 99-99", "12<Left>9", "19-  ", 3, 0},
        TextCase{"TemplateDeleteBlanksInPlace", "", "@R !!-99", "ab12<Home><Del>", " B-12", 0, 0},
        TextCase{"TemplateBackspaceOverALiteral", "", "@R !!-99", "ab1<Left><BS>", "A -1 ", 1, 0},
        TextCase{"TemplateInsertOverwrites", "", "@R 99-99", "12<Home><Ins>3", "32-  ", 1, 0},
        TextCase{"DigitPlaceRefusesLetters", "", "@R 99", "a1b2", "12", 1, 2},
        TextCase{"AlphaPlaceRefusesDigits", "", "@R AA", "1ab", "ab", 1, 1},
        TextCase{"AlnumPlaceRefusesPunctuation", "", "@R NN", "-a1", "a1", 1, 1},
        TextCase{"TemplateLongerThanTheValue", "ab", "@R XX-XX", "<End>c", "ab-c ", 4, 0}),
    [](const ::testing::TestParamInfo<TextCase>& param_info) { return param_info.param.name; });

TEST(EditBuffer, ChangedOnlyByAnEdit) {
  EditBuffer buffer(Value::Character("abc"), Picture{}, EditSettings{});
  Play(buffer, "<Right><End><Home><Left>");
  // Cursor moves leave the changed flag clear.
  EXPECT_FALSE(buffer.changed()) << "moves change nothing";
  EXPECT_EQ(buffer.Type('\x01', false), TypeOutcome::kRefused) << "control characters are refused";
  EXPECT_EQ(buffer.text(), "abc");
  EXPECT_FALSE(buffer.changed()) << "a refused character changes nothing";
  Play(buffer, "<Del>");
  // Deleting at position 0 alters the text and so sets the flag.
  EXPECT_TRUE(buffer.changed());
}

TEST(EditBuffer, EmptyTextTakesNothing) {
  EditBuffer buffer(Value::Character(""), Picture{}, EditSettings{});
  // A zero-length text has no place, so the typed x is refused and Delete and Ctrl+Y have nothing
  // to act on.
  EXPECT_FALSE(buffer.Editable());
  EXPECT_EQ(Play(buffer, "x<Del><C-y>"), 1);
  EXPECT_EQ(buffer.text(), "");
  EXPECT_FALSE(buffer.changed());
}

TEST(EditBuffer, MemoStaysAMemo) {
  EditBuffer buffer(Value::Memo("note"), Picture{}, EditSettings{});
  // "N" overwrites the "n" at position 0, and the result keeps the Memo type.
  Play(buffer, "N");
  std::optional<Value> result = buffer.Result();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->type, ValueType::kMemo);
  EXPECT_EQ(result->text, "Note");
}

TEST(EditBuffer, ShownWidthIsTheScrollWidthWhenNarrower) {
  struct Case {
    const char* start;
    const char* picture;
    size_t shown;
  };
  // The shown width is the scroll width when that is narrower: 10, then 4, then 3 because "abc" is
  // narrower than 8.
  for (const Case& c : {Case{"abcdefghij", "", 10}, Case{"abcdefghij", "@S4", 4}, Case{"abc", "@S8", 3}}) {
    EditBuffer buffer(Value::Character(c.start), ParsePicture(c.picture), EditSettings{});
    EXPECT_EQ(buffer.ShownWidth(), c.shown) << c.start << " " << c.picture;
  }
}

// ---- Text in a code page ---------------------------------------------------------

TEST(EditBuffer, TypedCharactersAreStoredInTheCodePage) {
  EditSettings cp1252;
  cp1252.code_page = CodePage{1252};
  EditBuffer buffer(Value::Character("   "), Picture{}, cp1252);
  // Type takes a Unicode character and stores its code page byte: é as E9 and € as 80.
  EXPECT_EQ(buffer.Type(U'é', false), TypeOutcome::kTyped);
  EXPECT_EQ(buffer.Type(U'€', false), TypeOutcome::kTyped);
  // Ж has no byte in 1252, so nothing is stored and the cursor stays at 2.
  EXPECT_EQ(buffer.Type(U'Ж', false), TypeOutcome::kNotInCodePage);
  EXPECT_EQ(buffer.text(), "\xE9\x80 ");
  EXPECT_EQ(buffer.pos(), 2u);
}

TEST(EditBuffer, UpperCaseInTheCodePage) {
  EditSettings cp1252;
  cp1252.code_page = CodePage{1252};
  EditBuffer buffer(Value::Character("  "), ParsePicture("@!"), cp1252);
  // Upper-casing happens in the code page: ñ becomes byte D1.
  Play(buffer, "ña");
  // The literal is split because a hex escape would also take the A.
  EXPECT_EQ(buffer.text(),
            "\xD1"
            "A");
}

// ---- UTF-8 text: whole characters only -----------------------------------------

TEST(EditBuffer, Utf8CursorStandsOnWholeCharacters) {
  // "añb" then two blanks: six bytes, five characters.
  EditBuffer buffer(Value::Character("a\xC3\xB1"
                                     "b  "),
                    Picture{}, Utf8());
  // Columns counts display columns over a byte range: six bytes, five columns.
  EXPECT_EQ(buffer.Columns(0, buffer.text().size()), 5u);
  EXPECT_EQ(buffer.ShownWidth(), 5u);
  // Advance moves forward by characters and returns a byte offset: a (one byte) and ñ (two) reach
  // 3.
  EXPECT_EQ(buffer.Advance(0, 2), 3u) << "two characters are three bytes";
  EXPECT_EQ(buffer.Retreat(4, 2), 1u) << "back over b and both bytes of ñ";
  // Retreat stops at byte 0 when asked for more characters than lie before the position.
  EXPECT_EQ(buffer.Retreat(4, 9), 0u);
  Play(buffer, "<Right><Right>");
  EXPECT_EQ(buffer.pos(), 3u) << "the cursor steps over the second byte of ñ";
  Play(buffer, "<Left>");
  EXPECT_EQ(buffer.pos(), 1u);
  Play(buffer, "<End>");
  // End goes just after the last non-blank, which is b at byte 3.
  EXPECT_EQ(buffer.pos(), 4u);
}

TEST(EditBuffer, Utf8EditsTakeAndGiveWholeCharacters) {
  const std::string start =
      "a\xC3\xB1"
      "b  ";  // "añb  "
  struct Case {
    const char* name;
    const char* keys;
    std::string text;
  };
  const Case cases[] = {
      {"OverwriteAWideCharacter", "<Right>x", "axb   "},
      {"DeleteAWideCharacter", "<Right><Del>", "ab    "},
      {"BackspaceOverAWideCharacter", "<Right><Right><BS>", "ab    "},
      {"InsertBeforeAWideCharacter", "<Right><Ins>x",
       "ax\xC3\xB1"
       "b "},
      {"TypingAWideCharacterTakesABlankFromTheEnd", "é",
       "\xC3\xA9\xC3\xB1"
       "b "},
  };
  // Each case starts from a fresh six-byte buffer.
  for (const Case& c : cases) {
    EditBuffer buffer(Value::Character(start), Picture{}, Utf8());
    Play(buffer, c.keys);
    EXPECT_EQ(buffer.text(), c.text) << c.name;
    EXPECT_EQ(buffer.text().size(), start.size()) << c.name << ": the byte length is kept";
  }
}

TEST(EditBuffer, Utf8InsertRefusedWhenAWideCharacterWouldBeCut) {
  // The last byte is the second byte of "ñ": inserting would split it.
  EditBuffer buffer(Value::Character("ab\xC3\xB1"), Picture{}, Utf8());
  // Inserting one byte would push the last byte out, which is half of ñ, so the x is refused and
  // the text is unchanged.
  EXPECT_EQ(Play(buffer, "<Ins>x"), 1);
  EXPECT_EQ(buffer.text(), "ab\xC3\xB1");
}

TEST(EditBuffer, Utf8TypingStoresEveryCharacterThatFits) {
  struct Case {
    const char* name;
    std::string start;
    const char* picture;
    const char* keys;
    std::string text;  // the bytes afterwards, as many as at the start
    size_t pos;
    int refused;
  };
  // Traced: in five blanks, the first é replaces a blank and takes one more from the end, giving
  // "é   ". The second é does the same, giving "éé ". The third é finds no spare blank past its
  // place and is refused, leaving the cursor at byte 4.
  const Case cases[] = {
      // Each wider character takes a blank from the end.
      {"OverwriteTakesBlanksFromTheEnd", "Smith     ", "", "Łódź", "Łódźh  ", 7, 0},
      {"InsertTakesBlanksFromTheEnd", "ab      ", "", "<Ins>é€", "é€ab ", 5, 0},
      {"ThreeBytesReplaceTwo", "ñb ", "", "€", "€b", 3, 0},
      {"ANarrowerCharacterGivesBlanksBack", "€b", "", "x", "xb  ", 1, 0},
      // As many characters as the bytes hold, never a part of one.
      {"TheLastCharacterThatFitsStays", "     ", "", "ééé", "éé ", 4, 1},
      {"AFullFieldTakesNoWiderCharacter", "abcd", "", "é", "abcd", 0, 1},
      {"NoRoomAtTheLastPlace", "abc", "", "<End>é", "abc", 2, 1},
      {"FourByteCharacterFillsTheField", "    ", "", "𝄞", "𝄞", 0, 0},
      {"OnlyBlanksAtTheEndAreTaken", "ab  c  ", "", "<Ins>ééé", "éab  c", 2, 2},
      // What was typed goes on after a refusal.
      {"TypingGoesOnAfterARefusal", "     ", "", "漢ab", "ab   ", 2, 1},
      {"UpperCase", "   ", "@!", "üa", "ÜA", 2, 0},
      {"ATemplatePlaceHoldsOneByte", "", "@R !-!", "éa", "A- ", 2, 1},
  };
  for (const Case& c : cases) {
    EditBuffer buffer(Value::Character(c.start), ParsePicture(c.picture), Utf8());
    // The byte length is read before typing and must be the same afterwards.
    const size_t length = buffer.text().size();
    EXPECT_EQ(Play(buffer, c.keys), c.refused) << c.name;
    EXPECT_EQ(buffer.text(), c.text) << c.name;
    EXPECT_EQ(buffer.text().size(), length) << c.name;
    EXPECT_EQ(buffer.pos(), c.pos) << c.name;
    // Result holds exactly the edited bytes.
    EXPECT_EQ(buffer.Result()->text, c.text) << c.name;
  }
}

TEST(EditBuffer, OnlyTextPlacesReferToTheCodePage) {
  // Default settings; per the cases, their code page has é but not €.
  EditSettings cp437;
  struct Case {
    const char* name;
    Value value;
    const char* picture;
    char32_t typed;
    TypeOutcome outcome;
  };
  // Only text places (free text, @! and letter places) check the code page and answer
  // kNotInCodePage; digit, number, date and logical places refuse € outright.
  const Case cases[] = {
      {"TextHasNoEuro", Value::Character("  "), "", U'€', TypeOutcome::kNotInCodePage},
      {"UpperCaseHasNoL", Value::Character("  "), "@!", U'ł', TypeOutcome::kNotInCodePage},
      {"LettersOnlyHasNoL", Value::Character("  "), "@R AA", U'Ł', TypeOutcome::kNotInCodePage},
      {"DigitsOnly", Value::Character("  "), "@R 99", U'€', TypeOutcome::kRefused},
      {"Number", Value::Numeric(1.0, 5, 0), "@9", U'€', TypeOutcome::kRefused},
      {"Date", Value::OfDate(Date()), "@D", U'€', TypeOutcome::kRefused},
      {"Logical", Value::Logical(true), "Y", U'€', TypeOutcome::kRefused},
      {"PageHasIt", Value::Character("  "), "", U'é', TypeOutcome::kTyped},
  };
  for (const Case& c : cases) {
    EditBuffer buffer(c.value, ParsePicture(c.picture), cp437);
    EXPECT_EQ(buffer.Type(c.typed, false), c.outcome) << c.name;
  }
  EditBuffer wide(Value::Character("    "), Picture{}, Utf8());
  // In UTF-8 a character must fill exactly one column, so wide characters and combining marks are
  // refused as not in the code page.
  EXPECT_EQ(wide.Type(U'漢', false), TypeOutcome::kNotInCodePage) << "two columns wide";
  EXPECT_EQ(wide.Type(U'\u0301', false), TypeOutcome::kNotInCodePage) << "a combining mark";
}

TEST(EditBuffer, CoveredWidthCountsTheBytesAColumnEach) {
  struct Case {
    std::string start;
    const char* picture;
    size_t shown, covered;
  };
  // CoveredWidth counts each byte as a column: é€ plus two blanks is 2 + 3 + 2 = 7 bytes but 4
  // characters; @S3 caps both at 3.
  for (const Case& c : {Case{"é€  ", "", 4, 7}, Case{"é€  ", "@S3", 3, 3}, Case{"abc", "", 3, 3}}) {
    EditBuffer buffer(Value::Character(c.start), ParsePicture(c.picture), Utf8());
    EXPECT_EQ(buffer.ShownWidth(), c.shown) << c.start << c.picture;
    EXPECT_EQ(buffer.CoveredWidth(), c.covered) << c.start << c.picture;
  }
}

// ---- Numbers --------------------------------------------------------------------------

struct NumberCase {
  const char* name;
  double start;
  int width;
  int decimals;
  const char* picture;
  const char* keys;
  const char* text;              // the buffer afterwards
  std::optional<double> result;  // nothing: not a valid number
};

class NumberEdits : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberEdits, Keys) {
  const NumberCase& c = GetParam();
  // Arguments are the number, its width and its decimals.
  EditBuffer buffer(Value::Numeric(c.start, c.width, c.decimals), ParsePicture(c.picture), EditSettings{});
  Play(buffer, c.keys);
  EXPECT_EQ(buffer.text(), c.text);
  std::optional<Value> result = buffer.Result();
  // A value is present exactly when the case expects one.
  ASSERT_EQ(result.has_value(), c.result.has_value()) << buffer.text();
  if (!result) return;
  EXPECT_EQ(result->type, ValueType::kNumeric);
  EXPECT_DOUBLE_EQ(result->number, *c.result);
  // Width and decimals come through from the start value.
  EXPECT_EQ(result->width, c.width);
  EXPECT_EQ(result->decimals, c.decimals);
}

// Traced: 12.5 in width 6 with 2 decimals shows " 12.50". A first typed key clears the number, but
// a move first keeps it, so "<End>9" turns "  123" into "  129". Typing stays on the last place,
// so "12345" ends as "1235", which does not fit width 4 with 2 decimals. In "999.99" the typed "."
// jumps to the literal point and leaves place 2 blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberEdits,
    ::testing::Values(NumberCase{"Unedited", 12.5, 6, 2, "", "", " 12.50", 12.5},
                      NumberCase{"FirstKeyReplacesTheNumber", 12.5, 6, 2, "", "7", "7     ", 7},
                      NumberCase{"TypedWithAPoint", 0, 6, 2, "", "3.25", "3.25  ", 3.25},
                      NumberCase{"Negative", 0, 5, 0, "", "-42", "-42  ", -42},
                      NumberCase{"PointRefusedWithoutDecimals", 0, 4, 0, "", "1.5", "15  ", 15},
                      NumberCase{"LettersRefused", 0, 4, 0, "", "1a2", "12  ", 12},
                      NumberCase{"LaterEditsKeepTheRest", 123, 5, 0, "", "<End>9", "  129", 129},
                      NumberCase{"AllBlankIsZero", 5, 3, 0, "", "<C-y>", "   ", 0},
                      NumberCase{"TooWideForItsDecimals", 0, 4, 2, "", "12345", "1235", std::nullopt},
                      NumberCase{"TwoPointsDoNotParse", 0, 6, 2, "", "1.2.3", "1.2.3 ", std::nullopt},
                      NumberCase{"SignInTheMiddleDoesNotParse", 0, 4, 0, "", "1-2", "1-2 ", std::nullopt},
                      NumberCase{"SignAloneDoesNotParse", 0, 3, 0, "", "-", "-  ", std::nullopt},
                      // A template of its own: the point is a literal, "." jumps to it.
                      NumberCase{"TemplatePointJumps", 0, 6, 2, "999.99", "12.5", "12 .5 ", 12.5},
                      NumberCase{"TemplateKeepsItsLiterals", 0, 7, 0, "@R 99-99", "1234", "12-34", 1234},
                      // "@9": the value's own width, the point typed.
                      NumberCase{"PlainNumberFunction", 0, 5, 1, "@9", "2.5", "2.5  ", 2.5}),
    [](const ::testing::TestParamInfo<NumberCase>& param_info) { return param_info.param.name; });

// ---- Dates ------------------------------------------------------------------------------

struct DateCase {
  const char* name;
  const char* format;
  const char* keys;
  const char* text;
  std::optional<Date> result;  // nothing: not a date
};

class DateEdits : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateEdits, Keys) {
  const DateCase& c = GetParam();
  EditSettings settings;
  // The date format sets both the literal separators and the order of the fields.
  settings.date_format = c.format;
  // With epoch 1950, two-digit years fall in 1950 to 2049, so 49 reads as 2049.
  settings.epoch = 1950;
  // Starts from the empty date, so every place begins blank.
  EditBuffer buffer(Value::OfDate(Date()), Picture{}, settings);
  Play(buffer, c.keys);
  EXPECT_EQ(buffer.text(), c.text);
  std::optional<Value> result = buffer.Result();
  ASSERT_EQ(result.has_value(), c.result.has_value()) << buffer.text();
  if (!result) return;
  EXPECT_EQ(result->type, ValueType::kDate);
  EXPECT_EQ(result->date, *c.result);
}

// Digits fill the places in order and skip the separators. Letters, "." and "-" are refused, so
// "0a1-0.1x2000" yields 01-01-2000. 31 February parses as no date, while an all-blank text is the
// empty date.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateEdits,
    ::testing::Values(
        DateCase{"SeparatorsSkipped", "dd-mm-yyyy", "31122024", "31-12-2024", Date::FromYmd(2024, 12, 31)},
        DateCase{"OtherFormat", "yyyy/mm/dd", "20240229", "2024/02/29", Date::FromYmd(2024, 2, 29)},
        DateCase{"TwoDigitYearFromTheEpoch", "mm/dd/yy", "070449", "07/04/49", Date::FromYmd(2049, 7, 4)},
        DateCase{"OnlyDigitsTaken", "dd-mm-yyyy", "0a1-0.1x2000", "01-01-2000", Date::FromYmd(2000, 1, 1)},
        DateCase{"ImpossibleDate", "dd-mm-yyyy", "31022023", "31-02-2023", std::nullopt},
        DateCase{"BlankIsTheEmptyDate", "dd-mm-yyyy", "", "  -  -    ", Date()},
        DateCase{"BlankedAgainIsTheEmptyDate", "dd-mm-yyyy", "12<Home><C-y>", "  -  -    ", Date()}),
    [](const ::testing::TestParamInfo<DateCase>& param_info) { return param_info.param.name; });

// ---- Logicals ---------------------------------------------------------------------------

TEST(EditBuffer, LogicalLetters) {
  struct Case {
    bool start;
    const char* picture;
    const char* keys;
    const char* text;
    bool result;
  };
  // With picture "Y" the text shows Y or N; without it, T or F. Either letter pair, in either
  // case, sets the value: "t" under "Y" shows Y. Other characters are refused, so "x1" keeps the
  // start value.
  const Case cases[] = {
      {true, "Y", "", "Y", true},   {true, "Y", "n", "N", false}, {false, "Y", "t", "Y", true},
      {false, "", "", "F", false},  {false, "", "y", "T", true},  {true, "", "F", "F", false},
      {true, "Y", "x1", "Y", true},
  };
  for (const Case& c : cases) {
    EditBuffer buffer(Value::Logical(c.start), ParsePicture(c.picture), EditSettings{});
    Play(buffer, c.keys);
    EXPECT_EQ(buffer.text(), c.text) << c.picture << " " << c.keys;
    std::optional<Value> result = buffer.Result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->type, ValueType::kLogical);
    // The result is always a Logical value matching the shown letter.
    EXPECT_EQ(result->logical, c.result) << c.picture << " " << c.keys;
  }
}

}  // namespace
}  // namespace quillon
