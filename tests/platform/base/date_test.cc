/*
 * Tests Date, covering parsing and writing of the eight-digit yyyymmdd text, day-number
 * arithmetic, weekdays, and display formats, where the empty date reads and writes as blanks.
 */
#include "platform/base/date.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(DateTest, DtosRoundTripsAndRejectsImpossibleDays) {
  struct Case {
    const char* text;
    bool valid;
    bool empty;
  } cases[] = {
      {"20240131", true, false},  {"20240229", true, false},  {"20230229", false, false},
      {"        ", true, true},   {"00000000", true, true},   {"2024 131", false, false},
      {"NotAYear", false, false}, {"20241301", false, false}, {"2024013", false, false},
  };
  for (const auto& c : cases) {
    auto date = Date::FromDtos(c.text);
    EXPECT_EQ(date.has_value(), c.valid) << c.text;
    if (!date) continue;
    EXPECT_EQ(date->empty(), c.empty) << c.text;
    // Only non-empty dates round-trip, because an empty date does not write back its zeros.
    if (!c.empty) {
      EXPECT_EQ(date->Dtos(), c.text);
    }
  }
}

TEST(DateTest, ArithmeticAndWeekdays) {
  Date d = *Date::FromYmd(2024, 2, 28);
  // 2024 is a leap year, so 28 February plus 2 days is 1 March.
  Date next = Date::FromDayNumber(d.day_number() + 2);
  EXPECT_EQ(next.Dtos(), "20240301");
  EXPECT_EQ(Date::FromYmd(2026, 12, 16)->day_of_week(), 4);  // a Wednesday
  // Sunday is 1, so Wednesday is 4.
  EXPECT_EQ(Date::FromYmd(2024, 1, 7)->day_of_week(), 1);    // a Sunday
  // Day number 0 is the empty date.
  EXPECT_TRUE(Date::FromDayNumber(0).empty());
}

TEST(DateTest, FormatAndParseInTheDisplayFormats) {
  Date d = *Date::FromYmd(1999, 7, 4);
  EXPECT_EQ(d.Format("dd-mm-yyyy"), "04-07-1999");
  EXPECT_EQ(d.Format("dd-mm-yy"), "04-07-99");
  EXPECT_EQ(Date().Format("dd-mm-yyyy"), "  -  -    ");
  EXPECT_EQ(Date::Parse("04-07-1999", "dd-mm-yyyy"), d);
  EXPECT_EQ(Date::Parse("04-07-99", "dd-mm-yy"), d);
  // A two-digit year of 20 is read as 2020.
  EXPECT_EQ(Date::Parse("04-07-20", "dd-mm-yy")->year(), 2020);
  EXPECT_EQ(Date::Parse("  -  -    ", "dd-mm-yyyy"), Date());
  EXPECT_FALSE(Date::Parse("31-02-2020", "dd-mm-yyyy").has_value());
}

}  // namespace
}  // namespace quillon
