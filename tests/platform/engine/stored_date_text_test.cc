// Date texts made from stored digits are the dates' own texts in every
// format, and digits of a day that does not exist are not taken for one.
#include "platform/engine/stored_date_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/date.h"

namespace quillon {
namespace {

std::string TextOf(const StoredDateText& dates, std::string_view digits) {
  std::string text(dates.size(), '#');
  return dates.Put(digits, text.data()) ? text : "(none)";
}

TEST(StoredDateTextTest, TheDatesOwnTextInEveryFormat) {
  for (const std::string format : {"dd-mm-yyyy", "dd-mm-yy", "mm/dd/yyyy", "yyyy.mm.dd", "d.m.y",
                                   "dd-mm-yyyyy", "DD/MM/YY", "yyyymmdd", ""}) {
    const StoredDateText dates(format);
    EXPECT_EQ(dates.size(), format.size());
    for (const std::string stored :
         {"19981215", "20000229", "20240229", "00010101", "99991231", "20241231", "19990105", "15821010"}) {
      EXPECT_EQ(TextOf(dates, stored), Date::FromDtos(stored)->Format(format)) << stored << " " << format;
    }
  }
}

TEST(StoredDateTextTest, DigitsOfNoRealDateGiveNoText) {
  const StoredDateText dates("dd-mm-yyyy");
  for (const std::string stored : {"19000229", "20230229", "19981301", "19980100", "19980431", "00000101",
                                   "00000000", "        ", "1998121x", "1998-1-1", "2024010", "202401011"}) {
    EXPECT_EQ(TextOf(dates, stored), "(none)") << stored;
  }
}

}  // namespace
}  // namespace quillon
