// The comparison rules of the search, straight on record bytes: where a
// text occurs by the field's type, upper-casing through each code page, and
// numbers that other programs did not write in their standard form, which
// are sought in the text their cells show.
#include "find/column_match.h"

#include <gtest/gtest.h>

#include "platform/base/date.h"

namespace quillon {
namespace {

struct Case {
  std::string what;
  FieldInfo field;  // offset 1: the record is the deletion mark, then the field
  char type;
  std::string stored;
  std::string text;
  int page;
  std::string date_format;
  bool found;
};

FieldInfo Field(char type, int length, int decimals = 0) {
  return FieldInfo{"F", FieldTypeOfLetter(type), length, decimals, 1};
}

TEST(ColumnMatchTest, TextOccursInTheComparisonTextOfItsType) {
  const std::vector<Case> cases = {
      // Character: anywhere in the value, any case; blanks inside must match.
      {"upper value", Field('C', 12), 'C', "SMITH", "smith", 437, "dd-mm-yyyy", true},
      {"inside a word", Field('C', 12), 'C', "Goldsmith", "smith", 437, "dd-mm-yyyy", true},
      {"at the start", Field('C', 12), 'C', "Smithers", "SMITH", 437, "dd-mm-yyyy", true},
      {"at the last byte", Field('C', 12), 'C', "xxxxxxxsmith", "SMITH", 437, "dd-mm-yyyy", true},
      {"longer than the field", Field('C', 4), 'C', "Smit", "smith", 437, "dd-mm-yyyy", false},
      {"other name", Field('C', 12), 'C', "Smyth", "smith", 437, "dd-mm-yyyy", false},
      {"blank inside", Field('C', 12), 'C', "VAN DYKE", "van dyke", 437, "dd-mm-yyyy", true},
      {"blank missing", Field('C', 12), 'C', "VAN DYKE", "vandyke", 437, "dd-mm-yyyy", false},
      {"first letter repeats", Field('C', 12), 'C', "sssmith", "ssmith", 437, "dd-mm-yyyy", true},
      {"empty text", Field('C', 12), 'C', "anything", "", 437, "dd-mm-yyyy", true},
      // Letters beyond ASCII, in the table's own code page.
      {"850 umlaut", Field('C', 10), 'C', "M\x9ALLER", "m\x81ller", 850, "dd-mm-yyyy", true},
      {"850 umlaut other way", Field('C', 10), 'C', "m\x81ller", "M\x9ALLER", 850, "dd-mm-yyyy", true},
      {"850 accented E", Field('C', 10), 'C', "REN\x90", "ren\x82", 850, "dd-mm-yyyy", true},
      {"437 umlaut", Field('C', 10), 'C', "M\x9ALLER", "m\x81ller", 437, "dd-mm-yyyy", true},
      {"1252 umlaut", Field('C', 10), 'C', "M\xDCLLER", "m\xFCller", 1252, "dd-mm-yyyy", true},
      {"1252 not the 850 byte", Field('C', 10), 'C', "M\x9ALLER", "m\xFCller", 1252, "dd-mm-yyyy", false},
      {"utf-8 umlaut", Field('C', 12), 'C', "M\xC3\x9CLLER", "m\xC3\xBCller", 65001, "dd-mm-yyyy", true},
      {"utf-8 plain", Field('C', 12), 'C', "Smith", "SMITH", 65001, "dd-mm-yyyy", true},
      // Dates in the date format.
      {"year", Field('D', 8), 'D', "19981215", "1998", 437, "dd-mm-yyyy", true},
      {"month and year", Field('D', 8), 'D', "19981215", "12-1998", 437, "dd-mm-yyyy", true},
      {"day 12 of January", Field('D', 8), 'D', "19980112", "12-1998", 437, "dd-mm-yyyy", false},
      {"whole date", Field('D', 8), 'D', "19980112", "12-01-1998", 437, "dd-mm-yyyy", true},
      {"short years", Field('D', 8), 'D', "19981215", "12-98", 437, "dd-mm-yy", true},
      {"no century in short years", Field('D', 8), 'D', "19981215", "1998", 437, "dd-mm-yy", false},
      {"stored form is not the text", Field('D', 8), 'D', "19981215", "199812", 437, "dd-mm-yyyy", false},
      {"blank date", Field('D', 8), 'D', "        ", "1998", 437, "dd-mm-yyyy", false},
      {"blank date holds its dashes", Field('D', 8), 'D', "        ", "-", 437, "dd-mm-yyyy", true},
      // Numbers at the field's width and decimals.
      {"fewer decimals typed", Field('N', 8, 2), 'N', "   12.50", "12.5", 437, "", true},
      {"all decimals", Field('N', 8, 2), 'N', "   12.50", "12.50", 437, "", true},
      {"a part", Field('N', 8, 2), 'N', "   12.50", "2.5", 437, "", true},
      {"another number", Field('N', 8, 2), 'N', "   12.50", "12.51", 437, "", false},
      {"stored left-aligned", Field('N', 8, 2), 'N', "12.5    ", "12.50", 437, "", true},
      {"stored without decimals", Field('N', 8, 2), 'N', "      12", "12.00", 437, "", true},
      {"blank number is zero", Field('N', 8, 2), 'N', "        ", "0.00", 437, "", true},
      {"negative", Field('N', 8, 2), 'N', "   -3.00", "-3", 437, "", true},
      {"leading blanks count", Field('N', 8, 2), 'N', "   12.50", "  12.5", 437, "", true},
      {"integer field", Field('N', 5), 'N', "  739", "73", 437, "", true},
      // The text the cell shows, not the stored bytes.
      {"leading zeros are not shown", Field('N', 8, 2), 'N', " 0012.50", "0012", 437, "", false},
      {"the shown text of leading zeros", Field('N', 8, 2), 'N', " 0012.50", " 12.50", 437, "", true},
      {"a negative zero shows no minus", Field('N', 8, 2), 'N', "   -0.00", "-", 437, "", false},
      {"fewer decimals where the declared do not fit", Field('N', 10, 2), 'N', "-1234567.8", "67.8", 437, "",
       true},
      {"asterisks as stored", Field('N', 8, 2), 'N', "********", "**", 437, "", true},
      {"asterisks are not zero", Field('N', 8, 2), 'N', "********", "0.00", 437, "", false},
  };
  for (const Case& c : cases) {
    ColumnMatch match(c.field, c.type, c.text, CodePage{c.page}, c.date_format);
    std::string record = " " + c.stored;
    record.resize(1 + static_cast<size_t>(c.field.length), ' ');
    record += "tail";  // the next field must not be looked at
    EXPECT_EQ(match.Matches(record), c.found) << c.what;
  }
}

TEST(ColumnMatchTest, OnlyTheFieldsOwnBytesAreSearched) {
  // The field is "xSMIT" at offset 1; "H" belongs to the next field.
  EXPECT_FALSE(ColumnMatch(FieldInfo{"F", FieldType::kCharacter, 5, 0, 1}, 'C', "smith", CodePage{437}, "")
                   .Matches(" xSMITHxx"));
  EXPECT_TRUE(ColumnMatch(FieldInfo{"F", FieldType::kCharacter, 5, 0, 1}, 'C', "smit", CodePage{437}, "")
                  .Matches(" xSMITHxx"));
  // A field further in: the deletion mark and the field before are not part of it.
  EXPECT_FALSE(ColumnMatch(FieldInfo{"G", FieldType::kCharacter, 3, 0, 4}, 'C', "a", CodePage{437}, "")
                   .Matches("*aaabbb"));
  EXPECT_TRUE(ColumnMatch(FieldInfo{"G", FieldType::kCharacter, 3, 0, 4}, 'C', "B", CodePage{437}, "")
                  .Matches("*aaabbb"));
}

TEST(ColumnMatchTest, ComparisonTextsByType) {
  EXPECT_EQ(ColumnMatch(Field('D', 8), 'D', "", CodePage{}, "dd-mm-yyyy").ComparisonText("19981215"),
            "15-12-1998");
  EXPECT_EQ(ColumnMatch(Field('D', 8), 'D', "", CodePage{}, "dd-mm-yy").ComparisonText("19981215"),
            "15-12-98");
  EXPECT_EQ(ColumnMatch(Field('N', 8, 2), 'N', "", CodePage{}, "").ComparisonText("12.5"), "   12.50");
  EXPECT_EQ(ColumnMatch(Field('N', 8, 2), 'N', "", CodePage{}, "").ComparisonText("   -0.00"), "    0.00");
  EXPECT_EQ(ColumnMatch(Field('C', 6), 'C', "", CodePage{850}, "").ComparisonText("m\x81ller"), "M\x9ALLER");
}

// Dates are turned into text straight from their stored digits; the text
// must be the date's own text in every format, and a day that does not
// exist must not pass as one.
TEST(ColumnMatchTest, DateTextsFromStoredDigitsAreTheDatesText) {
  const FieldInfo field = Field('D', 8);
  for (const std::string format :
       {"dd-mm-yyyy", "dd-mm-yy", "mm/dd/yyyy", "yyyy.mm.dd", "d.m.y", "dd-mm-yyyyy"}) {
    for (const std::string stored : {"19981215", "20000229", "00010101", "20241231", "19990105"}) {
      const std::string text = Date::FromDtos(stored)->Format(format);
      EXPECT_TRUE(ColumnMatch(field, 'D', text, CodePage{}, format).Matches(" " + stored))
          << stored << format;
      EXPECT_FALSE(ColumnMatch(field, 'D', text + "0", CodePage{}, format).Matches(" " + stored));
    }
  }
  for (const std::string stored : {"19000229", "19981301", "19980100", "00000000", "1998121x"}) {
    // Not a date: the empty date's text, blanks in place of the digits.
    EXPECT_TRUE(ColumnMatch(field, 'D', "  -  -    ", CodePage{}, "dd-mm-yyyy").Matches(" " + stored))
        << stored;
    EXPECT_FALSE(ColumnMatch(field, 'D', "19", CodePage{}, "dd-mm-yyyy").Matches(" " + stored)) << stored;
  }
}

}  // namespace
}  // namespace quillon
